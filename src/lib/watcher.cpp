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

  // With a pro chosen the wallpaper is meant to be up, so the layout is watched even when no
  // wallpaper window exists: a lost monitor list, a start without monitors or builds that all
  // failed must not take the wallpaper away until the user applies again.
  const bool chosen = state.config.with([](const Config& c) { return c.sid.has_value(); });
  const bool walls = wall_windows_exist(app);
  if (!walls && !chosen) return;
  // The list comes through the main thread, so it is fetched before the lock is taken.
  const auto rects = monitor_rects(app);
  const bool changed = state.monitors.with([&](const auto& stored) { return stored != rects; });
  // Monitors there but no window on any: the last rebuild failed, so it is tried again.
  const bool missing = !walls && !rects.empty();
  // The rebuild stores the new list when it runs; until then every cycle posts again, so a failed
  // post is retried by the next cycle.
  if (changed || missing) (void)app.shell.post_to_main(create_walls_job(app));
}

void watch_loop(App& app) {
  for (;;) {
    app.services.sleep(kWatchInterval);
    watch_cycle(app);
  }
}

}  // namespace vantello
