#include "lib/pause.hpp"

#include "lib/app_language.hpp"

namespace vantello {

bool effective_paused(AppState& state) {
  return state.config.with([&](const Config& config) {
    if (config.paused) return true;
    if (config.full && state.fullscreen.get()) return true;
    if (config.battery == "pause") return state.on_battery.get();
    return false;
  });
}

void apply_pause_state(App& app) {
  AppState& state = app.state();
  const bool user_paused = state.config.with([](const Config& c) { return c.paused; });
  // Dropped: pages only mirror the pause kept in AppState, and the user has nothing to act on.
  (void)app.shell.emit("wall:pause", effective_paused(state) ? "true" : "false");

  const ShellTexts texts = app_shell_texts(app, state.config.get());
  MenuItemHandle item = state.pause_item.get();
  if (!item) return;
  const std::string text(user_paused ? texts.resume_text : texts.pause_text);
  // Dropped: the text is only a label; the main thread refuses jobs only once the loop has ended.
  (void)app.shell.run_on_main([&] { (void)item->set_text(text); });
}

}  // namespace vantello
