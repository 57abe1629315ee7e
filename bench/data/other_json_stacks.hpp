#pragma once
// The same work done by other JSON libraries, for comparison: strict parse, then compact text with
// every object's keys in ascending byte order.

#include <string>

namespace vantello::bench {

std::string boost_json_sorted(const std::string& text);
std::string rapidjson_sorted(const std::string& text);
std::string nlohmann_sorted(const std::string& text);
// Numbers are written back shortest-round-trip.
std::string simdjson_sorted(const std::string& text);

}  // namespace vantello::bench
