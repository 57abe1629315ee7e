#pragma once
// The content type a page file is served with.

#include <cstdint>
#include <span>
#include <string_view>

namespace vantello {

// The type of a body told by its leading bytes (magic numbers of binary formats, the openings of
// HTML, XML and shell-script texts); empty when nothing matches.
std::string_view sniff_content_type(std::span<const std::uint8_t> body);

// The type for the text after the path's last "." (all of the path when it has none), compared
// exactly; "text/html" for anything the table does not hold.
std::string_view content_type_by_extension(std::string_view path);

// The type for a request of `path` answered with `body`: ".svg" by extension alone, otherwise the
// body's signature first and the extension after.
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> body);

}  // namespace vantello
