#pragma once
// Data files reach the page as compact JSON text whose objects list their keys in ascending byte
// order, one member per key (the last one wins).

#include <string>

#include "base/result.hpp"

namespace vantello {

// Strict: exactly one JSON value with only white space around it, at most 128 levels of nesting,
// UTF-8 text, numbers inside the double range. Errors name line and column.
// Numbers and strings keep the file's own spelling: every valid JSON number token already parses to
// the value a reader would hold (a 64-bit integer exactly, else the nearest double), and
// re-spelling it would only cost time. The text is rewritten in place: move it in when it is not
// needed after.
Result<std::string> sorted_compact_json(std::string text);

}  // namespace vantello
