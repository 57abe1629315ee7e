#pragma once
// The application icon: the Linux shell sets it as every window's default icon and shows it in the
// tray.

#include <optional>

#include "base/rgba_image.hpp"

namespace vantello {

// The 128-pixel application icon, decoded when the program was built; nothing when the build had no
// icon.
std::optional<RgbaImage> default_window_icon();

}  // namespace vantello
