#pragma once
// The window system's handles and monitor geometry, shared by the shell and the platform layer.

#include <cstdint>

namespace vantello {

// A monitor as the system lists it: position and size in physical pixels.
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
};

// HWND on Windows, the X11 window id on Linux.
using NativeWindow = std::uintptr_t;

}  // namespace vantello
