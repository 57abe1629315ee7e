#pragma once
// The release manifest the update endpoint answers with, and the download this build takes from it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/semver.hpp"

namespace vantello {

struct ReleaseDownload {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

struct ReleaseManifest {
  SemVer version;
  // Present when the manifest has `platforms`: every entry, in file order.
  std::optional<std::vector<std::pair<std::string, ReleaseDownload>>> platforms;
  // The top-level `url` and `signature`, used only without `platforms`.
  std::optional<ReleaseDownload> download;
};

// Platform keys this build looks for, most specific first.
inline constexpr std::string_view kPlatformKeys[] = {"windows-x86_64-nsis", "windows-x86_64"};

// A version text with its leading "v"s dropped.
Result<SemVer> parse_release_version(std::string_view text);

// Reads a manifest body; any broken rule rejects the whole manifest.
Result<ReleaseManifest> read_release_manifest(std::string_view body);

// The download for this build: the first platform key present, or the top-level pair.
Result<ReleaseDownload> download_for_this_build(const ReleaseManifest& manifest);

bool is_rfc3339_date_time(std::string_view text);
bool is_absolute_url(std::string_view text);

}  // namespace vantello
