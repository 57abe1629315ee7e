#pragma once
// Finding where a JSON value ends without reading it: by grammar alone, so a value that no reader
// would accept (a number beyond any range, a lone surrogate escape, nesting of any depth) can still
// be stepped over.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vantello::json {

// The offset just past the one value that starts at `from`, or nothing when the text there is not
// a value by RFC 8259's grammar. Nesting is tracked on the heap, never on the call stack. Bytes of
// 0x80 and above inside strings are taken as they come; the caller checks the encoding.
std::optional<std::size_t> skip_value(std::string_view text, std::size_t from);

// The same for a string that starts at `from` (its opening quote).
std::optional<std::size_t> skip_string(std::string_view text, std::size_t from);

// Whether the whole text is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool is_utf8(std::string_view text);

}  // namespace vantello::json
