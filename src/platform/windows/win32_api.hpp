#pragma once
// The real Win32 call table; only built for Windows.

#include <memory>

#include "platform/windows/win32_calls.hpp"

namespace vantello::win32 {

std::unique_ptr<Calls> make_win32_calls();

}  // namespace vantello::win32
