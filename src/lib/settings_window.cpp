#include "lib/settings_window.hpp"

#include <algorithm>

#include "lib/app_language.hpp"
#include "lib/autostart.hpp"
#include "lib/page_init.hpp"

namespace vantello {

void show_settings_window(App& app) {
  auto labels = app.shell.window_labels();
  if (std::find(labels.begin(), labels.end(), kSettingsLabel) != labels.end()) {
    // Each step is tried even when the one before failed; nobody waits for the outcome.
    (void)app.shell.unminimize_window(kSettingsLabel);
    (void)app.shell.show_window(kSettingsLabel);
    (void)app.shell.focus_window(kSettingsLabel);
    return;
  }
  AppState& state = app.state();
  const Config config = state.config.get();
  const bool batt = state.on_battery.get();
  const LanguageCode code = app_language(app, config);
  const bool autostart = is_autostart_enabled(app);

  WindowDescription window;
  window.label = std::string(kSettingsLabel);
  window.page = page_path(code);
  window.init_scripts = {page_init_script(config, /*ui=*/true, /*paused=*/false, autostart, batt)};
  window.title = std::string(shell_texts(code, app.site()).title);
  window.inner_size = {1280, 800};
  window.min_inner_size = LogicalSize{900, 600};
  window.centered = true;
  // Dropped: opened from the tray or a second start, where nobody waits; the next request tries
  // again.
  (void)app.shell.build_window(window);
}

}  // namespace vantello
