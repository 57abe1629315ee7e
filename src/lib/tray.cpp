#include "lib/tray.hpp"

#include "lib/autostart.hpp"
#include "lib/pause.hpp"
#include "lib/settings_file.hpp"
#include "lib/settings_window.hpp"

namespace vantello {

namespace {

constexpr std::size_t kPauseEntry = 1;
constexpr std::size_t kAutostartEntry = 3;

MenuEntry item(std::string id, std::string_view text) {
  return {MenuEntry::Kind::item, std::move(id), std::string(text), false};
}

MenuEntry separator() {
  return {MenuEntry::Kind::separator, "", "", false};
}

void toggle_pause(App& app) {
  app.state().config.with([&](Config& config) {
    config.paused = !config.paused;
    save_settings(app, config);
  });
  apply_pause_state(app);
}

void toggle_autostart(App& app, const MenuItemHandle& autostart_item) {
  set_autostart(app, !is_autostart_enabled(app));
  // The mark shows what the service reports now, not what was asked for; failing to set it loses
  // only its look until the next toggle.
  if (autostart_item) (void)autostart_item->set_checked(is_autostart_enabled(app));
}

}  // namespace

Status build_tray(App& app, const ShellTexts& texts, const Config& config) {
  TrayDescription tray;
  tray.id = "main";
  tray.tooltip = "VANTELLO";
  tray.menu_on_left_click = true;
  tray.icon = app.context->default_window_icon;
  tray.menu = {
      item("pick", texts.choose_text),
      item("pause", config.paused ? texts.resume_text : texts.pause_text),
      separator(),
      {MenuEntry::Kind::check, "autostart", std::string(texts.autostart_text),
       is_autostart_enabled(app)},
      item("site", texts.site_text),
      separator(),
      item("quit", texts.quit_text),
  };
  // The handler is built before the items exist; it finds its handle here once they do.
  auto handler_item = std::make_shared<MenuItemHandle>();
  tray.on_menu = [&app, handler_item](const std::string& id) {
    on_tray_menu(app, id, *handler_item);
  };

  auto items = app.shell.create_tray(std::move(tray));
  if (!items) return fail(items.error());
  if (items->size() <= kAutostartEntry) return fail("the tray menu lacks items");
  AppState& state = app.state();
  state.pause_item.set((*items)[kPauseEntry]);
  state.autostart_item.set((*items)[kAutostartEntry]);
  *handler_item = (*items)[kAutostartEntry];
  return Done{};
}

void on_tray_menu(App& app, std::string_view id, const MenuItemHandle& autostart_item) {
  if (id == "pick") {
    show_settings_window(app);
  } else if (id == "pause") {
    toggle_pause(app);
  } else if (id == "autostart") {
    toggle_autostart(app, autostart_item);
  } else if (id == "site") {
    // Dropped: a menu click has nowhere to show an error, and clicking again retries.
    (void)app.platform.open_url(app.site());
  } else if (id == "quit") {
    app.shell.exit(0);
  }
}

}  // namespace vantello
