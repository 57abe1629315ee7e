/*
 * Fills an endpoint template with this build's facts, replacing each placeholder in both its
 * literal and percent-encoded brace forms; only the version is escaped first.
 */
#include "update/endpoint_address.hpp"

#include <cstdio>
#include <utility>

namespace vantello {

namespace {

// The search resumes after the inserted text, so a value that itself contains a placeholder is not
// replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A version may carry build metadata ("+"), which a query would read as a space.
std::string encode_version(std::string_view version) {
  std::string out;
  for (unsigned char c : version) {
    // For example, "1.2.0+build5" becomes "1.2.0%2Bbuild5"; the buffer fits "%2B" and its
    // terminator.
    if (c < 0x20 || c == '+' || c == 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string fill_endpoint(std::string_view endpoint, const EndpointFacts& facts) {
  // The other facts are inserted exactly as given.
  const std::pair<std::string_view, std::string> fills[] = {
      {"current_version", encode_version(facts.current_version)},
      {"target", facts.target},
      {"arch", facts.arch},
      {"bundle_type", facts.bundle_type},
  };
  std::string address(endpoint);
  for (const auto& [name, value] : fills) {
    const std::string key(name);
    replace_all(address, "{{" + key + "}}", value);
    replace_all(address, "%7B%7B" + key + "%7D%7D", value);
  }
  return address;
}

}  // namespace vantello
