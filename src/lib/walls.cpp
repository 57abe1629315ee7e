/*
 * Builds the wallpaper: one hidden, borderless, taskbar-free window per monitor, sized from the
 * monitor rectangle divided by that monitor's scale factor, then attached behind the desktop icons
 * by the platform or else shown as a plain window. create_walls tears down existing wall windows
 * first and records the monitor list it used in AppState, which the watcher compares against to
 * decide on rebuilds.
 */
#include "lib/walls.hpp"

#include "lib/app_language.hpp"
#include "lib/page_init.hpp"
#include "lib/pause.hpp"

namespace vantello {

namespace {

// Asks the shell for the monitors again; when that fails or the list is shorter than n, 1.0 leaves
// the rectangle unscaled.
double scale_factor_of(App& app, std::size_t n) {
  auto monitors = app.shell.monitors();
  if (!monitors || n >= monitors->size()) return 1.0;
  return (*monitors)[n].scale_factor;
}

}  // namespace

bool is_wall_label(std::string_view label) {
  return label.starts_with(kWallLabelPrefix);
}

bool wall_windows_exist(App& app) {
  for (const auto& label : app.shell.window_labels()) {
    if (is_wall_label(label)) return true;
  }
  return false;
}

std::vector<MonitorRect> monitor_rects(App& app) {
  std::vector<MonitorRect> rects;
  auto monitors = app.shell.monitors();
  if (!monitors) return rects;
  for (const auto& m : *monitors) rects.push_back({m.x, m.y, m.width, m.height});
  return rects;
}

void create_walls(App& app) {
  for (const auto& label : app.shell.window_labels()) {
    // Dropped: it fails for a window that is already gone, which is the aim.
    if (is_wall_label(label)) (void)app.shell.destroy_window(label);
  }
  AppState& state = app.state();
  const Config config = state.config.get();
  const bool paused = effective_paused(state);
  const bool batt = state.on_battery.get();
  const std::string page = page_path(app_language(app, config));

  const std::vector<MonitorRect> rects = monitor_rects(app);
  for (std::size_t n = 0; n < rects.size(); ++n) {
    const MonitorRect& r = rects[n];
    // Physical to logical units: a 3840x2160 monitor at left 1920 with scale 2.0 becomes a
    // 1920x1080 window at left 960.
    const double s = scale_factor_of(app, n);
    WindowDescription window;
    window.label = std::string(kWallLabelPrefix) + std::to_string(n);
    window.page = page;
    window.init_scripts = {
        page_init_script(config, /*ui=*/false, paused, /*autostart=*/false, batt)};
    window.title = std::string(kWallTitle);
    window.position = LogicalPosition{r.left / s, r.top / s};
    window.inner_size = {r.width / s, r.height / s};
    window.decorated = false;
    window.resizable = false;
    window.visible = false;
    window.focused = false;
    window.skip_taskbar = true;
    window.shadow = false;
    window.web_process_group = std::string(kWallLabelPrefix);
    // A window that fails to build is skipped, but its rectangle still goes into the stored list
    // below.
    if (!app.shell.build_window(window)) continue;

    auto native = app.shell.native_window(window.label);
    const bool attached = native && app.platform.attach_behind_icons(*native, r).ok();
    // Unattached, it still covers its monitor as an ordinary borderless window; if even showing
    // fails, the next monitor change builds the windows again.
    if (!attached) (void)app.shell.show_window(window.label);
  }
  state.monitors.set(rects);
}

Job create_walls_job(App& app) {
  return [&app] { create_walls(app); };
}

}  // namespace vantello
