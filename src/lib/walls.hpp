#pragma once
// The wallpaper: one borderless window per monitor, attached behind the desktop icons.

#include <string_view>
#include <vector>

#include "lib/app.hpp"

namespace vantello {

inline constexpr std::string_view kWallLabelPrefix = "wall-";
inline constexpr std::string_view kWallTitle = "VANTELLO wallpaper";

bool is_wall_label(std::string_view label);
bool wall_windows_exist(App& app);

// The monitors' full areas in the system's order; empty when the shell cannot list them.
std::vector<MonitorRect> monitor_rects(App& app);

// Destroys every wallpaper window and builds one per monitor again. Main thread; failures inside
// are dropped. Records the monitor list it used, monitors without a window included.
void create_walls(App& app);

// A main-thread job that runs `create_walls`; posting it does not wait for it.
Job create_walls_job(App& app);

}  // namespace vantello
