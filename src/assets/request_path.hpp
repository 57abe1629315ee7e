#pragma once
// Turning a request address on the local origin into the path it asks for and the table keys to
// try.

#include <string>
#include <string_view>

namespace vantello {

// "%" and two hex digits (either case) become that byte; a "%" without two hex digits stays as it
// is. Bytes that do not form valid UTF-8 then become U+FFFD, one per maximal invalid subsequence.
std::string percent_decode_lossy(std::string_view text);

// Valid UTF-8 stays as it is; each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// "/" + the path's components joined by "/", leaving out empty and "." components.
std::string asset_key(std::string_view path);

// The path a request asks for: query and fragment cut, the local origin removed, one trailing "/"
// dropped, percent-decoded, "index.html" when empty, else without its one leading "/".
std::string requested_path(std::string_view request_address, std::string_view local_origin);

}  // namespace vantello
