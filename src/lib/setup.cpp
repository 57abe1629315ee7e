/*
 * Runs once when the event loop is ready: builds AppState from the stored settings and the power
 * state, builds the tray, opens the first window and starts the update and watcher threads.
 */
#include "lib/setup.hpp"

#include "lib/app_language.hpp"
#include "lib/settings_file.hpp"
#include "lib/settings_window.hpp"
#include "lib/tray.hpp"
#include "lib/walls.hpp"
#include "lib/watcher.hpp"

namespace vantello {

Status setup(App& app) {
  const Config read = read_settings(app);
  const bool on_battery = app.platform.is_on_battery();
  app.register_state(std::make_unique<AppState>(read, on_battery));

  {
    const Config copy = app.state().config.get();
    auto built = build_tray(app, app_shell_texts(app, copy), copy);
    if (!built) return built;
  }

  // Without a stored sid nothing has been picked yet, so the picker opens instead of the
  // wallpaper.
  if (!read.sid)
    show_settings_window(app);
  else
    create_walls(app);

  app.services.start_thread([&app] { app.services.update_loop(app); });
  app.services.start_thread([&app] { watch_loop(app); });
  return Done{};
}

}  // namespace vantello
