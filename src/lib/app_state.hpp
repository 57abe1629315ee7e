#pragma once
// The program's one shared state. Lock rule: hold one member's lock at a time, never while
// waiting for the main thread; only `effective_paused` nests (config, then fullscreen, then
// on_battery, each of the last two released before the next is taken).

#include <vector>

#include "base/locked.hpp"
#include "lib/config.hpp"
#include "platform/platform.hpp"
#include "shell/shell.hpp"

namespace vantello {

struct AppState {
  AppState(Config initial, bool initially_on_battery)
      : config(std::move(initial)), on_battery(initially_on_battery) {}

  Locked<Config> config;
  Locked<MenuItemHandle> pause_item;      // null until the tray is built
  Locked<MenuItemHandle> autostart_item;  // null until the tray is built
  Locked<bool> fullscreen{false};
  Locked<bool> on_battery;
  Locked<std::vector<MonitorRect>> monitors;  // as used by the last rebuild of the wallpaper
};

}  // namespace vantello
