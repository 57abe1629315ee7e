#pragma once
// An image as plain pixels, the form in which the window icon travels from the build to the shell.

#include <cstdint>
#include <vector>

namespace vantello {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha per pixel, rows top-down
};

}  // namespace vantello
