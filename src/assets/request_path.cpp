/*
 * Turns a request address into a page path and a table key in stages. requested_path cuts the
 * query, fragment and origin, then percent_decode_lossy turns escapes into bytes and hands them to
 * utf8_lossy. utf8_lossy walks those bytes with valid_sequence and replaces each invalid stretch
 * with U+FFFD. asset_key separately normalizes any candidate path into the table's key form.
 */
#include "assets/request_path.hpp"

#include <cstdint>
#include <optional>

namespace vantello {
namespace {

// Value 0 to 15 for a hex digit of either case; nullopt makes the caller keep the '%' as a literal
// byte.
std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `at`, or 0 when it is invalid; `invalid_length` is then how
// many bytes form the maximal subpart to replace with a single U+FFFD.
std::size_t valid_sequence(std::string_view s, std::size_t at, std::size_t& invalid_length) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t lead = byte(at);
  invalid_length = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  // A continuation byte as lead, or 0xC0, 0xC1 or 0xF5 to 0xFF, falls to the last branch and
  // becomes one replaced byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A sequence cut off by the end is invalid, but invalid_length keeps the bytes that matched:
    // E2 82 at the end gives 0 with invalid_length 2, so one U+FFFD replaces both.
    if (at + i >= s.size()) return 0;
    std::uint8_t b = byte(at + i);
    bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return 0;
    invalid_length = i + 1;
  }
  return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t invalid_length;
    std::size_t length = valid_sequence(bytes, at, invalid_length);
    if (length) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(replacement_character);
      // invalid_length is at least 1, so the loop always advances.
      at += invalid_length;
    }
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%4" at the end stays as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      auto high = hex_value(text[i + 1]);
      auto low = hex_value(text[i + 2]);
      if (high && low) {
        // For example "%2F" gives 2*16+15 = 47, a '/', which asset_key later treats as a
        // separator.
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // The UTF-8 check runs after decoding, so an escape like "%FF" ends up as U+FFFD.
  return utf8_lossy(bytes);
}

std::string asset_key(std::string_view path) {
  std::string key;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto component = path.substr(0, slash);
    // For example "a//./b/" gives "/a/b"; an empty or all-slash path gives "/".
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return key.empty() ? std::string(1, '/') : key;
}

std::string requested_path(std::string_view request_address, std::string_view local_origin) {
  // With neither '?' nor '#', find_first_of gives npos and the whole address is kept.
  std::string_view path = request_address.substr(0, request_address.find_first_of("?#"));
  if (!local_origin.empty() && path.starts_with(local_origin))
    path.remove_prefix(local_origin.size());
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode_lossy(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

}  // namespace vantello
