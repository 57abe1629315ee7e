#pragma once
// The update endpoint address with this build's facts put in for its placeholders.

#include <string>
#include <string_view>

namespace vantello {

struct EndpointFacts {
  std::string current_version;
  std::string target = "windows";
  std::string arch = "x86_64";
  std::string bundle_type = "nsis";  // "unknown" for a build that carries no installation kind
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}, each both as written and
// with its braces percent-encoded (%7B%7B...%7D%7D), as a parsed address holds them.
std::string fill_endpoint(std::string_view endpoint, const EndpointFacts& facts);

}  // namespace vantello
