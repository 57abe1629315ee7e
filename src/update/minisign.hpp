#pragma once
// Verification of a file against a minisign signature and public key, both given as the base64
// text of their files.

#include <string_view>

#include "base/result.hpp"
#include "base/semver.hpp"

namespace vantello {

// Succeeds only when the key identifiers match, the file signature (Ed: over the file, ED: over
// its BLAKE2b-512 hash) and the global signature verify, and a trusted-comment field
// "version:..." (when there is one) names `release_version`.
Status verify_minisign(std::string_view file, std::string_view signature_base64,
                       std::string_view public_key_base64, const SemVer& release_version);

}  // namespace vantello
