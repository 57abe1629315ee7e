#pragma once
// X11 desktop services: attaching a window of this process to the desktop layer, and the EWMH
// full-screen test.

#include "base/result.hpp"
#include "platform/platform.hpp"

namespace vantello {

// Main thread only: the window is one of this process's GTK windows, found by its X11 id.
Status attach_x11_window_behind_icons(NativeWindow window, const MonitorRect& rect);

// Any thread: uses a connection of its own.
bool x11_fullscreen_foreground();

}  // namespace vantello
