#pragma once
// Comparing values cannot see the order of keys nor a repeated key: this checks the rest of what
// the page relies on.

#include <string>

namespace vantello::bench {

// Whether every object in `json` lists its keys in strictly ascending order of their unescaped
// bytes; false for text that does not parse.
bool keys_strictly_ascending(const std::string& json);

}  // namespace vantello::bench
