/*
 * Parses and validates the JSON release manifest from the update endpoint, and picks this build's
 * download from it. read_release_manifest takes the version from `version`, or else `name`, and
 * checks the optional `notes` and `pub_date` only for type and format. It then reads either one
 * download per key under `platforms` or a single top-level `url` and `signature`, and
 * download_for_this_build picks from whichever was filled. The date and URL checks are
 * hand-written character scanners, and any broken rule rejects the whole manifest with a text
 * naming the key.
 */
#include "update/release_manifest.hpp"

#include "base/json.hpp"

namespace vantello {

namespace {

// Reads exactly `count` decimal digits starting at `at`: "0042" gives 42. It returns false when
// the text is too short or a character is not a digit, and `value` may then hold a partial number.
bool digits_at(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12 because it indexes the table. With the leap rule, a year divisible by
// 100 but not by 400 gets 28 days in February.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Optional keys count as absent when null.
const json::Value* member(const json::Value& object, std::string_view key) {
  // A missing key and a null value both give nullptr, so callers treat them alike.
  const json::Value* value = object.find(key);
  return value && !value->is_null() ? value : nullptr;
}

// The failure text tells a missing key apart from a wrong type, naming the type through
// json::describe.
Result<std::string> required_text(const json::Value& object, std::string_view key,
                                  std::string_view where) {
  const json::Value* value = member(object, key);
  if (!value) return fail(std::string(where) + " has no `" + std::string(key) + "`");
  if (!value->is_string()) {
    return fail(std::string(where) + " `" + std::string(key) + "` is " + json::describe(*value) +
                ", not text");
  }
  return value->as_string();
}

// The signature is only required to be text here; minisign decoding happens at verification.
Result<ReleaseDownload> read_download(const json::Value& object, std::string_view where) {
  auto url = required_text(object, "url", where);
  if (!url) return fail(url.error());
  if (!is_absolute_url(*url)) return fail(std::string(where) + " `url` is not an absolute URL");
  auto signature = required_text(object, "signature", where);
  if (!signature) return fail(signature.error());
  return ReleaseDownload{std::move(*url), std::move(*signature)};
}

}  // namespace

bool is_rfc3339_date_time(std::string_view t) {
  int year, month, day, hour, minute, second;
  // Once the size is known to be at least 19, the fixed positions 4 to 18 can be indexed directly.
  if (!digits_at(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !digits_at(t, 5, 2, month) ||
      t[7] != '-' || !digits_at(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
      !digits_at(t, 11, 2, hour) || t[13] != ':' || !digits_at(t, 14, 2, minute) || t[16] != ':' ||
      !digits_at(t, 17, 2, second)) {
    return false;
  }
  // Month is range-checked before days_in_month indexes its table. A second of 60 is allowed for
  // leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return false;
  }
  std::size_t at = 19;
  // A fraction needs at least one digit; "12:00:00." fails.
  if (at < t.size() && t[at] == '.') {
    const std::size_t first = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == first) return false;
  }
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) return at + 1 == t.size();
  int offset_hour, offset_minute;
  // `at + 6 == t.size()` makes the offset exactly "+HH:MM" or "-HH:MM" and keeps every index in
  // range.
  return at + 6 == t.size() && (t[at] == '+' || t[at] == '-') &&
         digits_at(t, at + 1, 2, offset_hour) && t[at + 3] == ':' &&
         digits_at(t, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59;
}

bool is_absolute_url(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  const char first = text[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!is_scheme_char(text[i])) return false;
  }
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return !rest.empty();
  if (colon == 4 && (text.starts_with("file") || text.starts_with("FILE"))) return true;
  // When none of "/?#" follows, npos - 2 still lies past the end, so substr takes the rest of the
  // text.
  const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  const std::size_t at = authority.rfind('@');
  const std::string_view host_port =
      at == std::string_view::npos ? authority : authority.substr(at + 1);
  return !host_port.empty() && host_port.front() != ':';
}

Result<SemVer> parse_release_version(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  return parse_semver(text);
}

Result<ReleaseManifest> read_release_manifest(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed) return fail("the manifest is not JSON: " + parsed.error());
  const json::Value& root = *parsed;
  if (!root.is_object()) return fail("the manifest is " + json::describe(root) + ", not an object");

  ReleaseManifest manifest;
  const json::Value* version = member(root, "version");
  // `name` is used only when `version` is missing or null.
  if (!version) version = member(root, "name");
  if (!version) return fail("the manifest has no `version`");
  if (!version->is_string()) return fail("the manifest `version` is not text");
  auto semver = parse_release_version(version->as_string());
  if (!semver) return fail(semver.error());
  manifest.version = std::move(*semver);

  if (const json::Value* notes = member(root, "notes"); notes && !notes->is_string()) {
    return fail("the manifest `notes` is not text");
  }
  // `notes` and `pub_date` are validated but not stored.
  if (const json::Value* date = member(root, "pub_date")) {
    if (!date->is_string() || !is_rfc3339_date_time(date->as_string())) {
      return fail("the manifest `pub_date` is not an RFC 3339 date and time");
    }
  }

  if (const json::Value* platforms = member(root, "platforms")) {
    if (!platforms->is_object()) return fail("the manifest `platforms` is not an object");
    // An empty `platforms` object still sets this, so the top-level pair is then ignored and the
    // lookup fails.
    manifest.platforms.emplace();
    for (const auto& [key, entry] : platforms->as_object()) {
      const std::string where = "platform " + key;
      if (!entry.is_object()) return fail(where + " is not an object");
      auto download = read_download(entry, where);
      if (!download) return fail(download.error());
      manifest.platforms->emplace_back(key, std::move(*download));
    }
  } else {
    auto download = read_download(root, "the manifest");
    if (!download) return fail(download.error());
    manifest.download = std::move(*download);
  }
  return manifest;
}

Result<ReleaseDownload> download_for_this_build(const ReleaseManifest& manifest) {
  // read_release_manifest fills exactly one of `platforms` and `download`, so this dereference
  // holds for its manifests.
  if (!manifest.platforms) return *manifest.download;
  // Keys are tried in kPlatformKeys order, so "windows-x86_64-nsis" wins even when
  // "windows-x86_64" comes earlier in the file.
  for (std::string_view wanted : kPlatformKeys) {
    // The last entry of a repeated key wins, as a JSON map reader would have it.
    const ReleaseDownload* found = nullptr;
    for (const auto& [key, download] : *manifest.platforms) {
      if (key == wanted) found = &download;
    }
    if (found) return *found;
  }
  return fail("the manifest offers nothing for windows-x86_64");
}

}  // namespace vantello
