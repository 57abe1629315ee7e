#pragma once
// The tray icon and its menu: pick, pause, start at login, the site, quit.

#include <string_view>

#include "lib/app.hpp"
#include "lib/language.hpp"

namespace vantello {

// Builds the menu and the icon on the main thread and stores the pause and start-at-login items
// in AppState. `config` is setup's copy; only `paused` is read.
Status build_tray(App& app, const ShellTexts& texts, const Config& config);

// Reacts to one menu selection on the main thread. `autostart_item` is the handler's own handle.
void on_tray_menu(App& app, std::string_view item_id, const MenuItemHandle& autostart_item);

}  // namespace vantello
