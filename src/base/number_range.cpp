#include "base/number_range.hpp"

#include <cstdint>

namespace vantello {

bool exceeds_double_range(std::string_view number) {
  std::int64_t integer_digits = 0, first_nonzero = -1, index = 0, exponent = 0;
  bool point = false;
  std::size_t i = number.starts_with('-') ? 1 : 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    if (number[i] == '.') {
      point = true;
      continue;
    }
    if (!point) ++integer_digits;
    if (number[i] != '0' && first_nonzero < 0) first_nonzero = index;
    ++index;
  }
  if (first_nonzero < 0) return false;  // zero is never out of range
  if (i < number.size()) {
    ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    // Saturates far beyond any exponent that could matter.
    for (; i < number.size(); ++i) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The first non-zero digit stands at 10^(integer_digits - first_nonzero - 1 + exponent); out of
  // range with that at 10^1 or more means too large, at 10^0 or less too small.
  return integer_digits - first_nonzero - 1 + exponent > 0;
}

}  // namespace vantello
