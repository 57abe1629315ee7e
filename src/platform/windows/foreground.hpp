#pragma once
// What the desktop watcher asks the system each cycle.

#include "platform/windows/win32_calls.hpp"

namespace vantello::win32 {

// True only when the system says the AC line is offline; unknown counts as mains power.
bool is_on_battery(Calls& calls);

// True when a full-screen application is in front: a busy, exclusive full-screen or presentation
// notification state, or a foreground window (not the desktop or the taskbar) covering its monitor.
bool is_fullscreen_foreground(Calls& calls);

}  // namespace vantello::win32
