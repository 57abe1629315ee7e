/*
 * Checks the two kinds of window and the startup script they carry. page_init_script turns the
 * config and a few flags into one window.BR_INIT assignment, with values passed through unchanged.
 * show_settings_window picks page and title by language, builds the window once and only brings it
 * back afterwards. create_walls removes every wall-* window, then builds one hidden wall per
 * monitor at the monitor's size divided by its scale. It attaches each wall's native handle to the
 * monitor's physical rectangle and records the monitor rectangles in state. The failure tests show
 * how a missing list, a failed build, a failed attachment or a missing handle each leave things.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "lib/page_init.hpp"
#include "lib/settings_window.hpp"
#include "lib/walls.hpp"

namespace vantello {
namespace {

using testing_support::Harness;

TEST(PageInit, DefaultSettingsWindowObjectByteForByte) {
  Harness h;
  h.platform.autostart = true;
  App& app = h.with_state(Config{}, /*on_battery=*/true);
  show_settings_window(app);
  auto w = h.shell.window("settings");
  ASSERT_TRUE(w);
  // Keys appear in alphabetical order, nested "q" object included, so the whole script can be
  // compared byte for byte.
  EXPECT_EQ(
      w->description.init_scripts,
      std::vector<std::string>{
          R"(window.BR_INIT = {"auto":true,"batt":true,"f":true,"h":true,"m":null,"p":null,"paused":false,"q":{"battery":"save","fps":30,"full":true,"quality":"mid"},"s":2,"u":true,"ui":true,"v":"solo","x":[]};)"});
  const auto& d = w->description;
  EXPECT_EQ(d.page, "en/wall.html");
  EXPECT_EQ(d.title, "VANTELLO Live Wallpaper");
  EXPECT_EQ(d.inner_size.width, 1280);
  EXPECT_EQ(d.inner_size.height, 800);
  ASSERT_TRUE(d.min_inner_size);
  EXPECT_EQ(d.min_inner_size->width, 900);
  EXPECT_EQ(d.min_inner_size->height, 600);
  EXPECT_TRUE(d.centered && d.decorated && d.resizable && d.visible && d.focused);
  EXPECT_FALSE(d.skip_taskbar);
  // A process of its own: its work never holds up the wallpapers' frames.
  EXPECT_TRUE(d.web_process_group.empty());
}

TEST(PageInit, StoredValuesPassUnchanged) {
  Config c;
  // The quote in the sid must come out escaped, and the map's non-ASCII bytes must pass through as
  // they are. The out-of-range speed, the unknown view and quality and the fps of 0 are neither
  // clamped nor replaced.
  c.sid = "s\"1";
  c.map = "de_\xE4\xB8\xAD";
  c.speed = 200;
  c.view = "odd";
  c.quality = "ultra";
  c.hide = {"zzz", "cloud"};
  c.fps = 0;
  c.paused = true;
  EXPECT_EQ(
      page_init_script(c, false, true, false, false),
      R"(window.BR_INIT = {"auto":false,"batt":false,"f":true,"h":true,"m":"de_)"
      "\xE4\xB8\xAD"
      R"(","p":"s\"1","paused":true,"q":{"battery":"save","fps":0,"full":true,"quality":"ultra"},"s":200,"u":true,"ui":false,"v":"odd","x":["zzz","cloud"]};)");
}

TEST(SettingsWindow, LanguageDecidesPageAndTitle) {
  struct Case {
    std::optional<std::string> lang;
    std::vector<std::string> preferred;
    const char* page;
    const char* title;
  };
  // A stored supported language wins. With none stored, the first preferred system language is
  // used, with "zh-CN" mapping to the "zh-cn" page. An unsupported stored language gives English
  // and does not fall back to the system list, and an empty list also gives English.
  const Case cases[] = {
      {"zh-tw", {"en-US"}, "zh-tw/wall.html", "VANTELLO 動態桌布"},
      {std::nullopt, {"zh-CN"}, "zh-cn/wall.html", "VANTELLO 动态壁纸"},
      {"de", {"zh-CN"}, "en/wall.html", "VANTELLO Live Wallpaper"},
      {std::nullopt, {}, "en/wall.html", "VANTELLO Live Wallpaper"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.page);
    Harness h;
    h.platform.languages = tc.preferred;
    Config c;
    c.lang = tc.lang;
    App& app = h.with_state(c);
    show_settings_window(app);
    auto w = h.shell.window("settings");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->description.page, tc.page);
    EXPECT_EQ(w->description.title, tc.title);
  }
}

TEST(SettingsWindow, UserPauseNeverShowsInIt) {
  Harness h;
  Config c;
  c.paused = true;
  App& app = h.with_state(c);
  show_settings_window(app);
  // The settings window script carries "paused":false even though the user pause is set.
  EXPECT_NE(h.shell.window("settings")->description.init_scripts[0].find(R"("paused":false)"),
            std::string::npos);
}

TEST(SettingsWindow, AnOpenOneIsBroughtBackNotRebuilt) {
  Harness h;
  App& app = h.with_state();
  show_settings_window(app);
  const auto first = h.shell.window("settings")->description.init_scripts;
  h.shell.minimize("settings");
  // The config changes after the first build. Because the open window is reused, its script must
  // still show the old values.
  app.state().config.with([](Config& c) { c.speed = 7; });
  show_settings_window(app);
  EXPECT_EQ(h.shell.calls(), (std::vector<std::string>{"build settings", "unminimize settings",
                                                       "show settings", "focus settings"}));
  auto w = h.shell.window("settings");
  EXPECT_FALSE(w->minimized);
  EXPECT_TRUE(w->focused);
  EXPECT_EQ(w->description.init_scripts, first);
}

TEST(SettingsWindow, BuildFailureIsDropped) {
  Harness h;
  App& app = h.with_state();
  h.shell.fail_build("settings");
  show_settings_window(app);
  // show_settings_window returns normally and leaves no window behind.
  EXPECT_TRUE(h.shell.window_labels().empty());
}

std::vector<Monitor> two_monitors() {
  // The first monitor lies left of the origin, at a negative x. The second has a scale of 1.5.
  return {{-1920, 0, 1920, 1080, 1.0}, {0, 0, 3840, 2160, 1.5}};
}

TEST(CreateWalls, RebuildsOneWindowPerMonitorAtItsScale) {
  Harness h;
  h.shell.set_monitors(two_monitors());
  Config c;
  c.sid = "s";
  c.paused = true;
  App& app = h.with_state(c, /*on_battery=*/true);
  // wall-7 has no matching monitor, so it must be removed rather than reused. The settings window
  // must survive.
  for (const char* label : {"settings", "wall-0", "wall-1", "wall-7"}) h.add_window(label);

  create_walls(app);

  EXPECT_EQ(h.shell.window_labels(), (std::vector<std::string>{"settings", "wall-0", "wall-1"}));
  const auto calls = h.shell.calls();
  // The last five calls show all three wall-* windows destroyed before any new wall is built, with
  // walls built in monitor order.
  const std::vector<std::string> rebuild(calls.end() - 5, calls.end());
  EXPECT_EQ(rebuild, (std::vector<std::string>{"destroy wall-0", "destroy wall-1", "destroy wall-7",
                                               "build wall-0", "build wall-1"}));
  struct Expected {
    const char* label;
    double x, y, width, height;
  };
  // Size is the physical size divided by the scale: 3840/1.5 = 2560 and 2160/1.5 = 1440. The first
  // monitor's scale is 1, so its numbers stay as given.
  const Expected expected[] = {{"wall-0", -1920, 0, 1920, 1080}, {"wall-1", 0, 0, 2560, 1440}};
  std::vector<NativeWindow> natives;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.label);
    auto w = h.shell.window(e.label);
    ASSERT_TRUE(w);
    const auto& d = w->description;
    ASSERT_TRUE(d.position);
    EXPECT_DOUBLE_EQ(d.position->x, e.x);
    EXPECT_DOUBLE_EQ(d.position->y, e.y);
    EXPECT_DOUBLE_EQ(d.inner_size.width, e.width);
    EXPECT_DOUBLE_EQ(d.inner_size.height, e.height);
    EXPECT_EQ(d.title, "VANTELLO wallpaper");
    EXPECT_EQ(d.page, "en/wall.html");
    // Walls are built hidden and undecorated. The failure test below shows one is shown only when
    // it cannot be attached.
    EXPECT_FALSE(d.decorated || d.resizable || d.visible || d.focused || d.shadow || d.centered);
    EXPECT_TRUE(d.skip_taskbar);
    // All walls in one web process.
    EXPECT_FALSE(d.web_process_group.empty());
    EXPECT_EQ(d.web_process_group, h.shell.window("wall-0")->description.web_process_group);
    EXPECT_FALSE(d.min_inner_size);
    EXPECT_EQ(d.init_scripts,
              std::vector<std::string>{page_init_script(c, false, true, false, true)});
    natives.push_back(w->native);
  }
  const auto attached = h.platform.attached();
  ASSERT_EQ(attached.size(), 2u);
  // Attachment uses the physical rectangle, not the scaled window size.
  EXPECT_EQ(attached[0], std::make_pair(natives[0], MonitorRect{-1920, 0, 1920, 1080}));
  EXPECT_EQ(attached[1], std::make_pair(natives[1], MonitorRect{0, 0, 3840, 2160}));
  EXPECT_EQ(app.state().monitors.get(),
            (std::vector<MonitorRect>{{-1920, 0, 1920, 1080}, {0, 0, 3840, 2160}}));
  // The scale is asked again for each window.
  EXPECT_EQ(h.shell.monitor_queries(), 3u);
}

TEST(CreateWalls, FailuresLeaveMonitorsBareButRecorded) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> arrange;
    std::vector<std::string> labels;
    std::vector<std::string> shown;
  };
  // No window is shown after a successful attachment. A wall that cannot be attached, or has no
  // native handle, is shown as a plain window instead. A wall that fails to build is simply
  // missing, and the other one is still built.
  const Case cases[] = {
      {"a window that cannot be built",
       [](Harness& h) { h.shell.fail_build("wall-0"); },
       {"wall-1"},
       {}},
      {"attachment fails",
       [](Harness& h) { h.platform.attach_error = "Progman: not found"; },
       {"wall-0", "wall-1"},
       {"show wall-0", "show wall-1"}},
      {"no native handle",
       [](Harness& h) { h.shell.fail_native("wall-1"); },
       {"wall-0", "wall-1"},
       {"show wall-1"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    h.shell.set_monitors(two_monitors());
    App& app = h.with_state();
    tc.arrange(h);
    create_walls(app);
    EXPECT_EQ(h.shell.window_labels(), tc.labels);
    std::vector<std::string> shown;
    for (const auto& call : h.shell.calls()) {
      if (call.starts_with("show ")) shown.push_back(call);
    }
    EXPECT_EQ(shown, tc.shown);
    for (const auto& label : tc.labels) {
      if (std::find(tc.shown.begin(), tc.shown.end(), "show " + label) != tc.shown.end()) {
        EXPECT_TRUE(h.shell.window(label)->visible);
      }
    }
    // The rectangles of both monitors are recorded even when their windows failed.
    EXPECT_EQ(app.state().monitors.get().size(), 2u);
  }
}

TEST(CreateWalls, NoMonitorListLeavesNoWallpaper) {
  Harness h;
  App& app = h.with_state();
  h.add_window("wall-0");
  h.add_window("settings");
  // A stale layout is stored first. A failed list must clear it, and must remove the walls while
  // keeping the settings window.
  app.state().monitors.set({{0, 0, 10, 10}});
  h.shell.fail_monitors(true);
  create_walls(app);
  EXPECT_EQ(h.shell.window_labels(), std::vector<std::string>{"settings"});
  EXPECT_TRUE(app.state().monitors.get().empty());
}

TEST(CreateWalls, ScaleFetchedPerWindowFallsBackToOne) {
  // The list reports a scale of 2.0, but the per-window query fails or comes back too short, so
  // the scale falls back to 1 and the size stays 3000 by 2000.
  const std::vector<Monitor> one = {{0, 0, 3000, 2000, 2.0}};
  for (bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "second list fails" : "second list too short");
    Harness h;
    App& app = h.with_state();
    std::optional<std::vector<Monitor>> second;
    if (!fails) second = std::vector<Monitor>{};
    // Successive monitor queries return these lists in order, with nullopt making that query fail.
    h.shell.script_monitors({one, second});
    create_walls(app);
    auto w = h.shell.window("wall-0");
    ASSERT_TRUE(w);
    EXPECT_DOUBLE_EQ(w->description.inner_size.width, 3000);
    EXPECT_DOUBLE_EQ(w->description.inner_size.height, 2000);
  }
}

TEST(CreateWalls, StartUpObjectsCarryTheEffectivePause) {
  struct Case {
    bool paused, full, fullscreen;
    const char* battery;
    bool on_battery;
    bool expected;
  };
  // The startup script follows the same rules as effective_paused. The capitalised "Pause" in the
  // last row does not count as "pause".
  const Case cases[] = {
      {false, true, true, "save", false, true},  {false, false, true, "save", false, false},
      {false, true, false, "pause", true, true}, {false, true, false, "same", true, false},
      {true, false, false, "same", false, true}, {false, true, false, "Pause", true, false},
  };
  for (const auto& tc : cases) {
    Harness h;
    h.shell.set_monitors({{0, 0, 100, 100, 1.0}});
    Config c;
    c.paused = tc.paused;
    c.full = tc.full;
    c.battery = tc.battery;
    App& app = h.with_state(c, tc.on_battery);
    app.state().fullscreen.set(tc.fullscreen);
    create_walls(app);
    const std::string script = h.shell.window("wall-0")->description.init_scripts.at(0);
    EXPECT_NE(script.find(tc.expected ? R"("paused":true)" : R"("paused":false)"),
              std::string::npos)
        << script;
  }
}

}  // namespace
}  // namespace vantello
