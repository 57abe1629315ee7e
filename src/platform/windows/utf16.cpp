/*
 * Converts between UTF-16 and UTF-8. One decoder serves both UTF-16 readers; they differ only in
 * what a lone surrogate does: the lossy reader appends U+FFFD and goes on, while the strict reader
 * stops and gives nothing. The encoder checks each UTF-8 sequence by hand and replaces bad bytes
 * one at a time.
 */
#include "platform/windows/utf16.hpp"

#include <cstdint>

#include "base/utf8.hpp"

namespace vantello::win32 {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes, calling on_unpaired for each lone surrogate; stops early when it returns false.
template <class OnUnpaired>
bool decode(std::u16string_view text, std::string& out, OnUnpaired on_unpaired) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Only a high unit directly followed by a low unit forms a pair; for example D83D DE00 gives
    // 0x3D<<10 = 0xF400, plus 0x200, plus 0x10000, which is U+1F600.
    if (is_high(unit) && i + 1 < text.size() && is_low(text[i + 1])) {
      append_utf8(out,
                  0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (is_high(unit) || is_low(unit)) {
      if (!on_unpaired(out)) return false;
    } else {
      append_utf8(out, unit);
    }
  }
  return true;
}

}  // namespace

std::string utf8_lossy(std::u16string_view text) {
  std::string out;
  decode(text, out, [](std::string& o) {
    append_utf8(o, replacement);
    return true;
  });
  return out;
}

std::optional<std::string> utf8_strict(std::u16string_view text) {
  std::string out;
  if (!decode(text, out, [](std::string&) { return false; })) return std::nullopt;
  return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // The lead byte gives the number of continuation bytes: C3 A9 has extra 1 and starts code at
    // 0x03, and the loop makes (0x03<<6)|0x29 = 0xE9. A stray continuation byte or a byte of F8 or
    // above gives -1.
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    char32_t code = extra == 0   ? lead
                    : extra == 1 ? (lead & 0x1F)
                    : extra == 2 ? (lead & 0x0F)
                                 : (lead & 0x07);
    // The sequence must fit inside the text, so a lead byte cut off at the end counts as invalid.
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms, values past U+10FFFF and surrogate code points are rejected; C0 80 decodes
    // to 0, which is below 0x80.
    if (valid && (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
      valid = false;
    if (!valid) {
      out += static_cast<char16_t>(replacement);
      // Only the lead byte is consumed, so each following continuation byte then gets its own
      // U+FFFD.
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600; shifting right by 10 gives 0x3D, so D83D, and
      // the low ten bits give 0x200, so DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace vantello::win32
