#pragma once
// Handing an address to the desktop's default handler.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

// The desktop's default handler for the address, started directly with the address as one argument.
Status open_with_default_handler(std::string_view url);

}  // namespace vantello
