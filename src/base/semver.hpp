#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build metadata).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // empty when none
  std::string build;  // ignored when comparing

  std::string text() const;
};

Result<SemVer> parse_semver(std::string_view text);

// Precedence order: build metadata is ignored; a pre-release sorts before its release.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

// Total order used to rank releases: precedence, then build metadata (none ranks lowest; numeric
// identifiers by value and before alphanumeric ones, which compare by bytes; a prefix first).
std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b);

}  // namespace vantello
