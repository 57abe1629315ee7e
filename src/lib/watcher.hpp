#pragma once
// The desktop watcher: every 2 seconds, full screen and battery power, and the monitor layout
// while the wallpaper is up.

#include <chrono>

#include "lib/app.hpp"

namespace vantello {

inline constexpr std::chrono::seconds kWatchInterval{2};

// One test of the desktop; the loop sleeps before each.
void watch_cycle(App& app);

// The watcher thread's body; never returns.
[[noreturn]] void watch_loop(App& app);

}  // namespace vantello
