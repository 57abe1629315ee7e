#pragma once
// Where a JSON number that a double cannot hold falls: beyond the largest double (refused by every
// reader of ours) or below the smallest (read as zero of its sign, as every JSON reader does).

#include <string_view>

namespace vantello {

// Takes a valid JSON number token that std::from_chars reported out of range; true when its
// magnitude is too large, false when too small. Decided by the position of the first non-zero
// digit, so leading zeros ("0.1e405") and long digit runs ("1" and 310 zeros, then "e-1") land
// on the right side.
bool exceeds_double_range(std::string_view number);

}  // namespace vantello
