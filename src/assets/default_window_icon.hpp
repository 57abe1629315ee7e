#pragma once
// The application icon that the Linux shell sets as every window's default icon and shows in the
// tray.

#include <cstdint>
#include <optional>
#include <vector>

namespace vantello {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t>
      pixels;  // width * height pixels, 4 bytes each: red, green, blue, alpha; rows top-down
};

// The 128-pixel application icon, decoded when the program was built; nothing when the build had no
// icon.
std::optional<RgbaImage> default_window_icon();

}  // namespace vantello
