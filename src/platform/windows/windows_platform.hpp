#pragma once
// The Windows platform: every service answered through a table of Win32 calls.

#include <memory>
#include <string>

#include "platform/platform.hpp"
#include "platform/windows/win32_calls.hpp"

namespace vantello {

// `product_name` names the Run value of launch at login.
std::unique_ptr<Platform> make_windows_platform(std::unique_ptr<win32::Calls> calls,
                                                std::string product_name);

}  // namespace vantello
