/*
 * Checks how pause state is worked out and sent, and the background watcher. effective_paused
 * combines the user pause, a full-screen window (only when full is set) and running on battery
 * (only when battery is exactly "pause"). apply_pause_state sends that value as wall:pause and
 * titles the tray item from the user pause alone. watch_cycle reads power and full-screen state
 * from the platform, reports changes, and compares the monitor layout against the stored one. When
 * they differ it posts rebuild jobs to the shell, which stores the new layout only when a job
 * runs. watch_loop sleeps before every cycle.
 */
#include "lib/watcher.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "harness.hpp"
#include "lib/pause.hpp"
#include "lib/tray.hpp"
#include "lib/walls.hpp"

namespace vantello {
namespace {

using testing_support::Harness;
using testing_support::kTestSite;

using Events = std::vector<std::pair<std::string, std::string>>;

TEST(EffectivePause, CombinesTheThreeCauses) {
  struct Case {
    bool paused, full, fullscreen;
    const char* battery;
    bool on_battery, expected;
  };
  // The user pause alone is enough. Full screen pauses only with full on, and battery pauses only
  // with "pause" while on battery. The trailing space in the last row shows the battery value is
  // compared exactly.
  const Case cases[] = {
      {true, false, false, "same", false, true},    {false, true, true, "same", false, true},
      {false, false, true, "same", false, false},   {false, true, false, "pause", true, true},
      {false, true, false, "pause", false, false},  {false, true, false, "save", true, false},
      {false, false, false, "pause ", true, false},
  };
  for (const auto& tc : cases) {
    Config c;
    c.paused = tc.paused;
    c.full = tc.full;
    c.battery = tc.battery;
    // AppState takes the config and the current battery state. Full-screen state is set separately
    // on its own cell.
    AppState state(c, tc.on_battery);
    state.fullscreen.set(tc.fullscreen);
    EXPECT_EQ(effective_paused(state), tc.expected)
        << tc.paused << tc.full << tc.fullscreen << tc.battery;
  }
}

TEST(ApplyPauseState, TrayTextFollowsOnlyTheUserPause) {
  struct Case {
    bool paused, fullscreen;
    const char* event;
    const char* text;
  };
  // In the middle case, full screen with the default full setting sends "true" while the title
  // stays "Pause wallpaper", so event and title follow different inputs.
  for (const Case& tc :
       {Case{true, false, "true", "Resume wallpaper"}, Case{false, true, "true", "Pause wallpaper"},
        Case{false, false, "false", "Pause wallpaper"}}) {
    Harness h;
    Config c;
    c.paused = tc.paused;
    App& app = h.with_state(c);
    // The tray is built from a default config with no user pause. Any "Resume" title therefore
    // comes from apply_pause_state, not from the build.
    ASSERT_TRUE(build_tray(app, shell_texts("en", kTestSite), Config{}).ok());
    app.state().fullscreen.set(tc.fullscreen);
    apply_pause_state(app);
    EXPECT_EQ(h.events_named("wall:pause"), std::vector<std::string>{tc.event});
    EXPECT_EQ(h.shell.tray_item("pause")->text(), tc.text);
  }
}

TEST(ApplyPauseState, WithoutATraySendsTheEventOnly) {
  Harness h;
  App& app = h.with_state();
  // With no tray built, the call still sends its event and does not fail on the missing pause
  // item.
  apply_pause_state(app);
  EXPECT_EQ(h.shell.events(), (Events{{"wall:pause", "false"}}));
}

TEST(WatchCycle, PowerAndFullScreenChanges) {
  struct Step {
    bool on_battery, fullscreen;
    Events events;
  };
  struct Case {
    const char* name;
    const char* battery;
    bool full;
    std::vector<Step> steps;
  };
  // A power change sends wall:power followed by wall:pause. A step that repeats the previous state
  // sends nothing. A full-screen change re-applies the pause even when full is off, and both
  // changes at once still send a single wall:pause. The initial state here is off battery and not
  // full screen, so the last case changes nothing.
  const Case cases[] = {
      {"battery pause",
       "pause",
       false,
       {{true, false, {{"wall:power", "true"}, {"wall:pause", "true"}}},
        {true, false, {}},
        {false, false, {{"wall:power", "false"}, {"wall:pause", "false"}}}}},
      {"battery same still sends both",
       "same",
       true,
       {{true, false, {{"wall:power", "true"}, {"wall:pause", "false"}}}}},
      {"full screen with full off still re-applies",
       "save",
       false,
       {{false, true, {{"wall:pause", "false"}}},
        {false, true, {}},
        {false, false, {{"wall:pause", "false"}}}}},
      {"full screen with full on", "save", true, {{false, true, {{"wall:pause", "true"}}}}},
      {"both at once apply once",
       "pause",
       true,
       {{true, true, {{"wall:power", "true"}, {"wall:pause", "true"}}}}},
      {"nothing changes", "pause", true, {{false, false, {}}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    Config c;
    c.battery = tc.battery;
    c.full = tc.full;
    App& app = h.with_state(c);
    ASSERT_TRUE(build_tray(app, shell_texts("en", kTestSite), c).ok());
    for (std::size_t i = 0; i < tc.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = tc.steps[i];
      // Only the events added during this step are compared, found by their index after the
      // earlier ones.
      const auto before = h.shell.events().size();
      h.platform.on_battery = step.on_battery;
      h.platform.fullscreen = step.fullscreen;
      watch_cycle(app);
      const auto all = h.shell.events();
      EXPECT_EQ(Events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), step.events);
      EXPECT_EQ(app.state().on_battery.get(), step.on_battery);
      EXPECT_EQ(app.state().fullscreen.get(), step.fullscreen);
      // The user pause is never set, so the title never changes whatever the effective pause is.
      EXPECT_EQ(h.shell.tray_item("pause")->text(), "Pause wallpaper");
    }
    EXPECT_EQ(h.shell.monitor_queries(), 0u);  // no wallpaper window, no layout comparison
  }
}

TEST(WatchCycle, MonitorChangesPostRebuildsUntilOneHasRun) {
  Harness h;
  h.shell.set_monitors({{0, 0, 1920, 1080, 1.0}});
  Config c;
  c.sid = "s";
  App& app = h.with_state(c);
  create_walls(app);

  // The layout equals the one create_walls stored, so nothing is posted.
  watch_cycle(app);
  EXPECT_EQ(h.shell.pending_jobs(), 0u);

  h.shell.set_monitors({{0, 0, 1920, 1080, 1.0}, {1920, 0, 1280, 1024, 1.0}});
  watch_cycle(app);
  // Stored monitors change only when a rebuild job runs, so every cycle before that still sees a
  // difference and posts again.
  watch_cycle(app);  // the first rebuild has not run: a second is posted
  EXPECT_EQ(h.shell.pending_jobs(), 2u);
  EXPECT_EQ(app.state().monitors.get().size(), 1u);  // the watcher does not store the list
  // run_jobs returns how many jobs ran. Both rebuilds run, and together they leave two walls.
  EXPECT_EQ(h.shell.run_jobs(), 2u);
  EXPECT_EQ(h.shell.window_labels(), (std::vector<std::string>{"wall-0", "wall-1"}));
  EXPECT_EQ(app.state().monitors.get().size(), 2u);
  // The stored layout now matches, so no further job is posted.
  watch_cycle(app);
  EXPECT_EQ(h.shell.pending_jobs(), 0u);
}

TEST(WatchCycle, LostMonitorListRebuildsToNothingThenStopsComparing) {
  Harness h;
  h.shell.set_monitors({{0, 0, 1920, 1080, 1.0}});
  App& app = h.with_state();
  create_walls(app);
  // With the list query failing, one rebuild is posted. It leaves no walls and empties the stored
  // layout.
  h.shell.fail_monitors(true);
  watch_cycle(app);
  ASSERT_EQ(h.shell.pending_jobs(), 1u);
  h.shell.run_jobs();
  EXPECT_TRUE(h.shell.window_labels().empty());
  const auto queries = h.shell.monitor_queries();
  // With no sid set and no wall window left, the cycle does not even query the monitors.
  watch_cycle(app);
  EXPECT_EQ(h.shell.monitor_queries(), queries);
  EXPECT_EQ(h.shell.pending_jobs(), 0u);
}

TEST(WatchCycle, WithAProChosenTheWallpaperComesBackWhenMonitorsDo) {
  const Monitor one{0, 0, 1920, 1080, 1.0};
  struct Case {
    const char* name;
    // Leaves the program without a wallpaper window although a pro is chosen.
    std::function<void(Harness&, App&)> lose;
    // Ends the fault; the next cycles must bring the wallpaper back.
    std::function<void(Harness&)> mend;
  };
  // Each case loses the wallpaper in a different way while a sid is set: a failed monitor list
  // followed by a rebuild, starting with no monitors, or a failed build of the only wall. After
  // each fault is mended, one cycle posts a rebuild that brings back a single wall.
  const Case cases[] = {
      {"the monitor list could not be had",
       [&](Harness& h, App& app) {
         h.shell.set_monitors({one});
         create_walls(app);
         h.shell.fail_monitors(true);
         watch_cycle(app);
         h.shell.run_jobs();
       },
       [](Harness& h) { h.shell.fail_monitors(false); }},
      {"started without a monitor",
       [](Harness& h, App& app) {
         h.shell.set_monitors({});
         create_walls(app);
       },
       [&](Harness& h) { h.shell.set_monitors({one}); }},
      {"every window build failed once",
       [&](Harness& h, App& app) {
         h.shell.set_monitors({one});
         h.shell.fail_build("wall-0");
         create_walls(app);
       },
       [](Harness& h) { h.shell.clear_build_failures(); }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    Config c;
    c.sid = "s";
    App& app = h.with_state(c);
    tc.lose(h, app);
    ASSERT_TRUE(h.shell.window_labels().empty());
    tc.mend(h);
    watch_cycle(app);
    h.shell.run_jobs();
    EXPECT_EQ(h.shell.window_labels(), std::vector<std::string>{"wall-0"});
    watch_cycle(app);  // back to normal: nothing more to rebuild
    EXPECT_EQ(h.shell.pending_jobs(), 0u);
  }
}

TEST(WatchCycle, WithAProChosenAndNoMonitorNothingIsRebuilt) {
  Harness h;
  h.shell.set_monitors({});
  Config c;
  c.sid = "s";
  App& app = h.with_state(c);
  create_walls(app);
  // A sid is set but the list is empty, so there is nothing to rebuild and repeated cycles post
  // nothing.
  watch_cycle(app);
  watch_cycle(app);
  EXPECT_EQ(h.shell.pending_jobs(), 0u);
}

TEST(WatchCycle, AFailedPostIsRetriedNextCycle) {
  Harness h;
  h.shell.set_monitors({{0, 0, 1920, 1080, 1.0}});
  App& app = h.with_state();
  create_walls(app);
  h.shell.set_monitors({{0, 0, 2560, 1440, 1.0}});
  // A failing post leaves no job, and the stored layout is still the old one. The next cycle sees
  // the difference again and posts once posting works.
  h.shell.fail_posts("closing");
  watch_cycle(app);
  EXPECT_EQ(h.shell.pending_jobs(), 0u);
  h.shell.fail_posts(std::nullopt);
  watch_cycle(app);
  EXPECT_EQ(h.shell.pending_jobs(), 1u);
}

// Thrown from the sleep hook to end the otherwise endless loop. EXPECT_THROW then shows watch_loop
// lets the exception through.
struct StopLoop {};

TEST(WatchLoop, SleepsTwoSecondsBeforeEveryCycle) {
  Harness h;
  std::vector<std::chrono::milliseconds> sleeps;
  Services s;
  s.sleep = [&](std::chrono::milliseconds d) {
    sleeps.push_back(d);
    // The third sleep throws before its cycle, so exactly two cycles ran, each one preceded by a
    // sleep.
    if (sleeps.size() == 3) throw StopLoop{};
  };
  // The arguments are the config, the battery state at start and the services that carry the sleep
  // hook.
  App& app = h.with_state({}, false, s);
  h.platform.on_battery = true;
  EXPECT_THROW(watch_loop(app), StopLoop);
  EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>(3, std::chrono::seconds(2))));
  // The state starts off battery and the platform reports battery, so the first cycle sends
  // wall:power. The second sees no change and sends nothing.
  EXPECT_EQ(h.events_named("wall:power"), std::vector<std::string>{"true"});  // two cycles ran
}

}  // namespace
}  // namespace vantello
