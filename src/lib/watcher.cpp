#include "lib/watcher.hpp"

#include "lib/pause.hpp"
#include "lib/walls.hpp"

namespace vantello {

void watch_cycle(App& app) {
  AppState& state = app.state();
  const bool fullscreen = app.platform.is_fullscreen_foreground();
  const bool was_fullscreen = state.fullscreen.exchange(fullscreen);
  const bool on_battery = app.platform.is_on_battery();
  const bool was_on_battery = state.on_battery.exchange(on_battery);

  if (on_battery != was_on_battery) {
    // Dropped: pages only show the power state; the pause below applies whatever they heard.
    (void)app.shell.emit("wall:power", on_battery ? "true" : "false");
    apply_pause_state(app);
  } else if (fullscreen != was_fullscreen) {
    apply_pause_state(app);
  }

  if (!wall_windows_exist(app)) return;
  // The list comes through the main thread, so it is fetched before the lock is taken.
  const auto rects = monitor_rects(app);
  const bool changed = state.monitors.with([&](const auto& stored) { return stored != rects; });
  // The rebuild stores the new list when it runs; until then every cycle posts again, so a failed
  // post is retried by the next cycle.
  if (changed) (void)app.shell.post_to_main(create_walls_job(app));
}

void watch_loop(App& app) {
  for (;;) {
    app.services.sleep(kWatchInterval);
    watch_cycle(app);
  }
}

}  // namespace vantello
