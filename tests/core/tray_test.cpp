/*
 * Checks the tray built by build_tray and the handlers behind its menu, driven through the Harness
 * fake shell and platform. The build tests pin the menu entries and their order, the texts per
 * language, the icon and how errors come back. The menu tests pick items with select_tray_item and
 * watch what follows: the stored config and settings file, wall:pause events, calls to the
 * autostart service, opened URLs, exit codes and the settings window. Each case uses a fresh
 * Harness, so no state carries from one case to the next.
 */
#include "lib/tray.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace vantello {
namespace {

using testing_support::Harness;
using testing_support::kTestSite;

// Puts state into the harness and builds the tray with English texts for the test site.
// EXPECT_TRUE only records a failed build and still returns the app, so callers then fail on their
// own lookups.
App& with_tray(Harness& h, Config config = {}, LanguageCode code = "en") {
  App& app = h.with_state(config);
  EXPECT_TRUE(build_tray(app, shell_texts(code, kTestSite), config).ok());
  return app;
}

TEST(BuildTray, MenuInOrderWithStateWhenBuilt) {
  struct Case {
    bool paused, autostart;
    const char* pause_text;
  };
  // The two cases cover both pause labels and both autostart check states at build time.
  for (const Case& tc :
       {Case{false, false, "Pause wallpaper"}, Case{true, true, "Resume wallpaper"}}) {
    Harness h;
    h.platform.autostart = tc.autostart;
    Config c;
    c.paused = tc.paused;
    App& app = with_tray(h, c);
    auto tray = h.shell.tray();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->id, "main");
    EXPECT_EQ(tray->tooltip, "VANTELLO");
    EXPECT_TRUE(tray->menu_on_left_click);
    using K = MenuEntry::Kind;
    // Each tuple holds kind, id, text and checked. Separators have an empty id and text, and only
    // the check entry carries a mark, taken from the platform's autostart state when the tray is
    // built.
    const std::vector<std::tuple<K, std::string, std::string, bool>> expected = {
        {K::item, "pick", "Choose pro and map…", false},
        {K::item, "pause", tc.pause_text, false},
        {K::separator, "", "", false},
        {K::check, "autostart", "Start at login", tc.autostart},
        {K::item, "site", "Open vantello.test", false},
        {K::separator, "", "", false},
        {K::item, "quit", "Quit VANTELLO", false},
    };
    ASSERT_EQ(tray->menu.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto& e = tray->menu[i];
      EXPECT_EQ(std::make_tuple(e.kind, e.id, e.text, e.checked), expected[i]) << i;
    }
    // State keeps handles to the pause and autostart items so later handlers can retitle or
    // re-mark them. They must be the very items the shell holds, not copies.
    EXPECT_EQ(app.state().pause_item.get(), h.shell.tray_item("pause"));
    EXPECT_EQ(app.state().autostart_item.get(), h.shell.tray_item("autostart"));
  }
}

TEST(BuildTray, TextsFollowTheLanguage) {
  Harness h;
  with_tray(h, {}, "zh-tw");
  EXPECT_EQ(h.shell.tray_item("quit")->text(), "結束 VANTELLO");
  EXPECT_EQ(h.shell.tray_item("pause")->text(), "暫停桌布");
}

TEST(BuildTray, ImageIsTheDefaultWindowIcon) {
  // A 2 by 1 image has two pixels of four bytes each, so the pixel list is 8 bytes long.
  const RgbaImage icon{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  for (const std::optional<RgbaImage>& window_icon :
       {std::optional<RgbaImage>{}, std::optional(icon)}) {
    Harness h;
    h.context.default_window_icon = window_icon;
    with_tray(h);
    auto tray = h.shell.tray();
    ASSERT_TRUE(tray);
    // With no window icon the tray has no icon; otherwise it must carry the same size and pixel
    // bytes.
    ASSERT_EQ(tray->icon.has_value(), window_icon.has_value());
    if (window_icon) {
      EXPECT_EQ(std::make_tuple(tray->icon->width, tray->icon->height, tray->icon->pixels),
                std::make_tuple(icon.width, icon.height, icon.pixels));
    }
  }
}

TEST(BuildTray, FailureIsReturned) {
  Harness h;
  App& app = h.with_state();
  // The shell's error text comes back from build_tray unchanged, and no pause item handle is
  // stored.
  h.shell.fail_tray("no tray host");
  auto built = build_tray(app, shell_texts("en", kTestSite), Config{});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), "no tray host");
  EXPECT_FALSE(app.state().pause_item.get());
}

TEST(TrayMenu, PauseTogglesSavesAndRetitles) {
  Harness h;
  App& app = with_tray(h);
  // One selection flips the stored pause, saves it to the settings file, retitles the item and
  // emits wall:pause. A second selection undoes all of that, so the events read "true" and then
  // "false".
  h.shell.select_tray_item("pause");
  EXPECT_TRUE(app.state().config.get().paused);
  EXPECT_TRUE(load_config(h.settings_file()).paused);
  EXPECT_EQ(h.shell.tray_item("pause")->text(), "Resume wallpaper");
  h.shell.select_tray_item("pause");
  EXPECT_FALSE(load_config(h.settings_file()).paused);
  EXPECT_EQ(h.shell.tray_item("pause")->text(), "Pause wallpaper");
  EXPECT_EQ(h.events_named("wall:pause"), (std::vector<std::string>{"true", "false"}));
}

TEST(TrayMenu, PauseTakesEffectWhenTheSaveFails) {
  Harness h;
  // Without a roaming location the save fails. The pause must still apply in memory and be
  // announced.
  h.platform.roaming.reset();
  App& app = with_tray(h);
  h.shell.select_tray_item("pause");
  EXPECT_TRUE(app.state().config.get().paused);
  EXPECT_EQ(h.events_named("wall:pause"), std::vector<std::string>{"true"});
}

TEST(TrayMenu, AutostartMarkShowsWhatTheServiceThenReports) {
  struct Case {
    const char* name;
    bool before, unchangeable, unreadable;
    std::vector<std::string> calls;
    bool mark;
  };
  // The service call is always the opposite of the mark shown before the click. The mark
  // afterwards is what the service then reports: an entry that cannot be removed stays checked,
  // and a state that cannot be read leaves the item unchecked even though enable was asked for.
  const Case cases[] = {
      {"on to off", true, false, false, {"disable"}, false},
      {"off to on", false, false, false, {"enable"}, true},
      {"cannot be removed stays checked", true, true, false, {"disable"}, true},
      {"unreadable asks to turn on", false, false, true, {"enable"}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    h.platform.autostart = tc.before;
    with_tray(h);
    EXPECT_EQ(h.shell.tray_item("autostart")->checked(), tc.before);
    // These faults are set only after the tray is built, so the first mark still reflects a
    // readable state.
    h.platform.autostart_unchangeable = tc.unchangeable;
    h.platform.autostart_unreadable = tc.unreadable;
    h.shell.select_tray_item("autostart");
    EXPECT_EQ(h.platform.autostart_calls(), tc.calls);
    EXPECT_EQ(h.shell.tray_item("autostart")->checked(), tc.mark);
  }
}

TEST(TrayMenu, OtherItems) {
  struct Case {
    const char* id;
    std::vector<std::string> urls;
    std::vector<int> exits;
    bool settings_window;
  };
  // Ids are matched exactly, so "Pick" and unknown ids do nothing. "site" still asks for the URL
  // to be opened when the opener fails, "quit" exits with code 0, and only "pick" opens the
  // settings window.
  const Case cases[] = {
      {"site", {"https://vantello.test"}, {}, false},
      {"quit", {}, {0}, false},
      {"pick", {}, {}, true},
      {"Pick", {}, {}, false},
      {"nothing", {}, {}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.id);
    Harness h;
    h.platform.open_url_error = "no browser";  // a failing opener changes nothing either
    with_tray(h);
    h.shell.select_tray_item(tc.id);
    EXPECT_EQ(h.platform.opened_urls(), tc.urls);
    EXPECT_EQ(h.shell.exit_codes(), tc.exits);
    EXPECT_EQ(h.shell.window("settings").has_value(), tc.settings_window);
    // None of these items may write the settings file.
    EXPECT_FALSE(std::filesystem::exists(h.settings_file()));
  }
}

TEST(TrayMenu, PickFocusesAnOpenSettingsWindow) {
  Harness h;
  with_tray(h);
  h.shell.select_tray_item("pick");
  h.shell.minimize("settings");
  h.shell.select_tray_item("pick");
  // The second pick reuses the open window: it is unminimised, shown and focused in that order,
  // with no second build.
  EXPECT_EQ(h.shell.calls(), (std::vector<std::string>{"build settings", "unminimize settings",
                                                       "show settings", "focus settings"}));
}

}  // namespace
}  // namespace vantello
