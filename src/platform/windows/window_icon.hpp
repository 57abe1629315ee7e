#pragma once
// The program's own icon (resource 32512) at the system's large-icon size, as RGBA pixels.

#include "base/result.hpp"
#include "base/rgba_image.hpp"
#include "platform/windows/win32_calls.hpp"

namespace vantello::win32 {

inline constexpr std::uint16_t application_icon_id = 32512;

Result<RgbaImage> default_window_icon(Calls& calls);

}  // namespace vantello::win32
