#pragma once
// The body length a response declares, read by us rather than by libcurl: libcurl takes a value it
// cannot hold in 63 bits for "unknown", which would let an oversized body through unchecked.

#include <cstdint>
#include <string_view>

namespace vantello {

struct DeclaredLength {
  enum class Verdict { fits, too_large, malformed };
  Verdict verdict = Verdict::malformed;
  std::uint64_t bytes = 0;  // for Verdict::fits
};

// `value` is a Content-Length field value (surrounding white space and line end allowed). Only
// digits are a length; any value above `limit`, however many digits, is too large.
DeclaredLength read_declared_length(std::string_view value, std::uint64_t limit);

// Whether two Content-Length field values of one answer declare one length: digits naming the
// same number, however spaced or zero-padded; other values only when their text is the same.
bool same_declared_length(std::string_view a, std::string_view b);

// The value without its surrounding white space and line end.
std::string_view trimmed_field_value(std::string_view value);

}  // namespace vantello
