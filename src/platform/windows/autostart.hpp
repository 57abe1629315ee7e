#pragma once
// Launch at login through a value of the user's Run key named after the product.

#include <string>

#include "base/result.hpp"
#include "platform/windows/win32_calls.hpp"

namespace vantello::win32 {

// What the Run value holds: the quoted executable followed by " --autostart".
std::u16string autostart_command(std::u16string_view executable);

Result<bool> is_autostart_enabled(Calls& calls, std::u16string_view value_name);
Status enable_autostart(Calls& calls, std::u16string_view value_name,
                        std::u16string_view executable);
Status disable_autostart(Calls& calls, std::u16string_view value_name);

}  // namespace vantello::win32
