/*
 * Tests the commands a settings window can call, run against a Harness of fake shell, platform and
 * runtime that each case builds afresh so no state or settings file leaks between cases.
 * apply_wallpaper reads and checks its arguments, narrows them into the stored Config, saves it,
 * and then either sends a wall:set event to open wall windows or posts a rebuild job.
 * dispatch_command chooses among three paths by exact command name: open_site is answered during
 * the call, apply_wallpaper waits for run_tasks, and wall_data's task hands one job to the
 * blocking pool that answers only after run_blocking.
 */
#include "lib/commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "harness.hpp"
#include "lib/config.hpp"
#include "lib/language.hpp"
#include "lib/runtime.hpp"
#include "lib/tray.hpp"

namespace vantello {
namespace {

using testing_support::Harness;
using testing_support::kTestSite;
using testing_support::parse_json;

// Parses the JSON text and reads it as apply_wallpaper arguments; on failure the error names the
// first bad argument in declared order, as the error test below shows.
Result<ApplyArgs> args_from(std::string_view json_text) {
  return read_apply_args(parse_json(json_text));
}

// Any unreadable argument becomes a failure with a distinct prefix, so a case that expects
// apply_wallpaper's own refusal cannot pass on a typo in its test JSON.
Status apply_json(App& app, std::string_view json_text) {
  auto args = args_from(json_text);
  if (!args) return fail("unreadable test arguments: " + args.error());
  return apply_wallpaper(app, *args);
}

// A baseline that differs from a default Config in view, hide, paused, lang and fire, so each case
// can show which stored fields an apply keeps and which it overwrites.
Config stored_before() {
  Config c;
  c.view = "all";
  c.hide = {"grid"};
  c.paused = true;
  c.lang = "zh-tw";
  c.fire = false;
  return c;
}

// expect edits a copy of the expected Config in place, touching only the fields the case changes
// from the shared expectation.
struct NarrowingCase {
  const char* name;
  const char* args;
  std::function<void(Config&)> expect;
};

// Speed is clamped into 1 to 8: 0 stores 1, while 9 and 255 store 8; a view outside the known set,
// capitals included, stores solo.
TEST(ApplyWallpaper, StoresNarrowedChoiceAndSavesIt) {
  const NarrowingCase cases[] = {
      {"speed 0 stores 1", R"({"sid":"s1","map":"m1","speed":0})", [](Config& c) { c.speed = 1; }},
      {"speed 9 stores 8", R"({"sid":"s1","map":"m1","speed":9})", [](Config& c) { c.speed = 8; }},
      {"speed 255 stores 8", R"({"sid":"s1","map":"m1","speed":255})",
       [](Config& c) { c.speed = 8; }},
      {"speed 5 kept", R"({"sid":"s1","map":"m1","speed":5})", [](Config& c) { c.speed = 5; }},
      {"view in capitals stores solo", R"({"sid":"s1","map":"m1","speed":2,"view":"ALL"})",
       [](Config& c) { c.view = "solo"; }},
      {"empty view stores solo", R"({"sid":"s1","map":"m1","speed":2,"view":""})",
       [](Config& c) { c.view = "solo"; }},
      {"view all kept", R"({"sid":"s1","map":"m1","speed":2,"view":"all"})", [](Config&) {}},
      {"null view keeps the stored view", R"({"sid":"s1","map":"m1","speed":2,"view":null})",
       [](Config&) {}},
      {"hide narrowed to table order without repeats",
       R"({"sid":"s1","map":"m1","speed":2,"hide":["plate","cloud","plate","bogus","Cone"]})",
       [](Config& c) {
         // "bogus" and "Cone" are dropped because matching is case sensitive, the second "plate"
         // is dropped as a repeat, and the order follows the table, which puts cloud before plate.
         c.hide = {"cloud", "plate"};
       }},
      {"empty hide stores empty", R"({"sid":"s1","map":"m1","speed":2,"hide":[]})",
       [](Config& c) { c.hide.clear(); }},
      {"every hideable name",
       R"({"sid":"s","map":"m1","speed":2,"hide":["plate","clock","spin","grid","cone","hist","cloud"]})",
       [](Config& c) {
         // The sid here is "s" rather than "s1", so this case must overwrite the sid the loop
         // expects.
         c.sid = "s";
         // Given in the reverse order, the names come back in the table's own order: cloud, hist,
         // cone, grid, spin, clock, plate.
         c.hide = {"cloud", "hist", "cone", "grid", "spin", "clock", "plate"};
       }},
      {"layers given", R"({"sid":"s1","map":"m1","speed":2,"fire":true,"util":false,"hud":false})",
       [](Config& c) { c.fire = true, c.util = false, c.hud = false; }},
      {"perf outside the sets falls back",
       R"({"sid":"s1","map":"m1","speed":2,"perf":{"fps":45,"quality":"ultra","battery":"never","full":false}})",
       [](Config& c) { c.fps = 30, c.quality = "mid", c.battery = "save", c.full = false; }},
      {"perf in the sets taken",
       R"({"sid":"s1","map":"m1","speed":2,"perf":[60,"high","pause",true]})",
       [](Config& c) { c.fps = 60, c.quality = "high", c.battery = "pause"; }},
      {"perf fps 15",
       R"({"sid":"s1","map":"m1","speed":2,"perf":{"fps":15,"quality":"low","battery":"same","full":true}})",
       [](Config& c) { c.fps = 15, c.quality = "low", c.battery = "same"; }},
  };
  // A fresh Harness per case gives each one its own settings file and state.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    App& app = h.with_state(stored_before());
    ASSERT_TRUE(apply_json(app, tc.args).ok());
    // Every case sends sid s1, map m1 and speed 2, and an apply always clears the stored pause;
    // fields the arguments leave out, such as lang, keep their stored values.
    Config expected = stored_before();
    expected.sid = "s1";
    expected.map = "m1";
    expected.speed = 2;
    expected.paused = false;
    tc.expect(expected);
    // Checks both the record in memory and the file read back, so narrowing must reach the saved
    // copy as well.
    EXPECT_EQ(app.state().config.get(), expected);
    EXPECT_EQ(load_config(h.settings_file()), expected);
  }
}

// The trailing comments count the built "p/<sid>/<map>.json" form: 8 fixed bytes plus both names,
// so 96 + 96 + 8 = 200 is refused and 96 + 95 + 8 = 199 is accepted. A slash inside the sid is
// allowed; "..", a space, a backslash and non-ASCII bytes are not.
TEST(ApplyWallpaper, RefusesBadChoiceAndChangesNothing) {
  struct Case {
    std::string sid, map;
    bool accepted;
  };
  const Case cases[] = {
      {"..", "m", false},
      {"a..b", "m", false},
      {"s", "m..", false},
      {"s p", "m", false},
      {"s", "m\\n", false},
      {"caf\xC3\xA9", "m", false},
      {std::string(96, 's'), std::string(96, 'm'), false},  // 200 bytes
      {std::string(96, 's'), std::string(95, 'm'), true},   // 199 bytes
      {"", "", true},                                       // "p//.json"
      {"team/pro", "m", true},
  };
  // autostart is set to true, so the absence of any autostart call below shows the refusal comes
  // before every side effect.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.sid + " | " + tc.map);
    Harness h;
    App& app = h.with_state(stored_before());
    ApplyArgs args;
    args.sid = tc.sid;
    args.map = tc.map;
    args.speed = 3;
    args.autostart = true;
    auto result = apply_wallpaper(app, args);
    if (tc.accepted) {
      EXPECT_TRUE(result.ok());
      EXPECT_EQ(app.state().config.get().sid, tc.sid);
      EXPECT_EQ(app.state().config.get().map, tc.map);
      continue;
    }
    // A refusal leaves memory, disk, events, shell jobs and the platform exactly as they were.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "bad choice");
    EXPECT_EQ(app.state().config.get(), stored_before());
    EXPECT_FALSE(std::filesystem::exists(h.settings_file()));
    EXPECT_TRUE(h.shell.events().empty());
    EXPECT_EQ(h.shell.pending_jobs(), 0u);
    EXPECT_TRUE(h.platform.autostart_calls().empty());
  }
}

// Every error has the form "invalid args `<key>` for command `<command>`: <detail>". speed must be
// a whole u8, so 256 and -1 are out of range, and 2.0 is refused as a float even though its value
// is whole.
TEST(ApplyWallpaper, ArgumentErrorsNameTheFirstBadArgument) {
  const std::string prefix = "invalid args ";
  struct Case {
    const char* args;
    const char* error;
  };
  // The perf cases show an object form that needs all four fields, with full among them, and an
  // array form that needs exactly four elements.
  const Case cases[] = {
      {R"({})",
       "invalid args `sid` for command `apply_wallpaper`: command apply_wallpaper missing required "
       "key sid"},
      {R"({"sid":5,"map":"m","speed":1})",
       "invalid args `sid` for command `apply_wallpaper`: invalid type: integer `5`, expected a "
       "string"},
      {R"({"sid":null,"map":"m","speed":1})",
       "invalid args `sid` for command `apply_wallpaper`: invalid type: null, expected a string"},
      {R"({"sid":"s","speed":1})",
       "invalid args `map` for command `apply_wallpaper`: command apply_wallpaper missing required "
       "key map"},
      {R"({"sid":"s","map":"m"})",
       "invalid args `speed` for command `apply_wallpaper`: command apply_wallpaper missing "
       "required key speed"},
      {R"({"sid":"s","map":"m","speed":256})",
       "invalid args `speed` for command `apply_wallpaper`: invalid value: integer `256`, expected "
       "u8"},
      {R"({"sid":"s","map":"m","speed":-1})",
       "invalid args `speed` for command `apply_wallpaper`: invalid value: integer `-1`, expected "
       "u8"},
      {R"({"sid":"s","map":"m","speed":2.5})",
       "invalid args `speed` for command `apply_wallpaper`: invalid type: floating point `2.5`, "
       "expected u8"},
      {R"({"sid":"s","map":"m","speed":2.0})",
       "invalid args `speed` for command `apply_wallpaper`: invalid type: floating point `2.0`, "
       "expected u8"},
      {R"({"sid":"s","map":"m","speed":"2"})",
       "invalid args `speed` for command `apply_wallpaper`: invalid type: string \"2\", expected "
       "u8"},
      {R"({"sid":"s","map":"m","speed":null})",
       "invalid args `speed` for command `apply_wallpaper`: invalid type: null, expected u8"},
      {R"({"sid":"s","map":"m","speed":1,"view":5})",
       "invalid args `view` for command `apply_wallpaper`: invalid type: integer `5`, expected a "
       "string"},
      {R"({"sid":"s","map":"m","speed":1,"fire":"x"})",
       "invalid args `fire` for command `apply_wallpaper`: invalid type: string \"x\", expected a "
       "boolean"},
      {R"({"sid":"s","map":"m","speed":1,"hud":1})",
       "invalid args `hud` for command `apply_wallpaper`: invalid type: integer `1`, expected a "
       "boolean"},
      {R"({"sid":"s","map":"m","speed":1,"hide":5})",
       "invalid args `hide` for command `apply_wallpaper`: invalid type: integer `5`, expected a "
       "sequence"},
      {R"({"sid":"s","map":"m","speed":1,"hide":{}})",
       "invalid args `hide` for command `apply_wallpaper`: invalid type: map, expected a sequence"},
      {R"({"sid":"s","map":"m","speed":1,"hide":["cloud",7]})",
       "invalid args `hide` for command `apply_wallpaper`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"sid":"s","map":"m","speed":1,"perf":{"fps":30,"quality":"mid","battery":"save"}})",
       "invalid args `perf` for command `apply_wallpaper`: missing field `full`"},
      {R"({"sid":"s","map":"m","speed":1,"perf":[30,"mid"]})",
       "invalid args `perf` for command `apply_wallpaper`: invalid length 2, expected struct Perf "
       "with 4 elements"},
      {R"({"sid":"s","map":"m","speed":1,"perf":"fast"})",
       "invalid args `perf` for command `apply_wallpaper`: invalid type: string \"fast\", expected "
       "struct Perf"},
      {R"({"sid":"s","map":"m","speed":1,"autostart":"yes"})",
       "invalid args `autostart` for command `apply_wallpaper`: invalid type: string \"yes\", "
       "expected a boolean"},
      // Declared order decides, not the order in the object.
      {R"({"speed":300,"map":7,"sid":"s"})",
       "invalid args `map` for command `apply_wallpaper`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"sid":"s","map":"m","speed":1,"autostart":1,"fire":2})",
       "invalid args `fire` for command `apply_wallpaper`: invalid type: integer `2`, expected a "
       "boolean"},
  };
  // Only reading is tested here; no App is involved.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.args);
    auto read = args_from(tc.args);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), tc.error);
  }
}

// A null optional argument reads as absent, and an unknown key such as "extra" is ignored rather
// than refused.
TEST(ApplyWallpaper, NullOptionalArgumentsCountAsAbsent) {
  auto read = args_from(
      R"({"sid":"s","map":"m","speed":1,"view":null,"fire":null,"util":null,"hud":null,"hide":null,"perf":null,"autostart":null,"extra":[1]})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_FALSE(read->view || read->fire || read->util || read->hud || read->hide || read->perf ||
               read->autostart);
}

// With a wall window open and the narrowed quality equal to the stored one, a wall:set event is
// sent; otherwise one rebuild job is posted. The "settings" window never counts as a wall.
TEST(ApplyWallpaper, SendsEventOrPostsRebuild) {
  struct Case {
    const char* name;
    bool walls;
    const char* stored_quality;
    const char* perf;  // nullptr: no perf argument
    bool event;
  };
  // "ultra" narrows to mid, which matches a stored mid (event) but not a stored high (rebuild).
  // The stored "Mid" is compared exactly and differs from "mid", so it rebuilds.
  const Case cases[] = {
      {"walls, no perf", true, "high", nullptr, true},
      {"no walls, no perf", false, "mid", nullptr, false},
      {"unknown quality falls back to the stored mid", true, "mid",
       R"({"fps":45,"quality":"ultra","battery":"x","full":false})", true},
      {"unknown quality falls back to mid over a stored high", true, "high",
       R"({"fps":30,"quality":"ultra","battery":"save","full":true})", false},
      {"same quality", true, "low", R"({"fps":60,"quality":"low","battery":"save","full":true})",
       true},
      {"quality changed", true, "mid", R"({"fps":30,"quality":"low","battery":"save","full":true})",
       false},
      {"odd stored quality", true, "Mid",
       R"({"fps":30,"quality":"mid","battery":"save","full":true})", false},
      {"no walls, same quality", false, "mid",
       R"({"fps":30,"quality":"mid","battery":"save","full":true})", false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    Config stored;
    stored.quality = tc.stored_quality;
    App& app = h.with_state(stored);
    h.add_window("settings");
    if (tc.walls) h.add_window("wall-0");
    std::string args = R"({"sid":"s1","map":"m1","speed":2)";
    if (tc.perf) args += std::string(R"(,"perf":)") + tc.perf;
    args += "}";
    ASSERT_TRUE(apply_json(app, args).ok());
    // Exactly one of the two happens: one wall:set event with no job, or one job with no event.
    EXPECT_EQ(h.events_named("wall:set").size(), tc.event ? 1u : 0u);
    EXPECT_EQ(h.shell.pending_jobs(), tc.event ? 0u : 1u);
    // On both branches the last event sent is wall:pause "false", which unpauses the walls.
    ASSERT_FALSE(h.shell.events().empty());
    EXPECT_EQ(h.shell.events().back(),
              std::make_pair(std::string("wall:pause"), std::string("false")));
  }
}

// The event carries the stored record as stored: out-of-set values such as view "weird", fps 0 and
// battery "odd" pass through because no perf or view argument narrowed them. Only speed 0 becomes
// 1. Keys come out sorted, with hide under "x" and perf under "q".
TEST(ApplyWallpaper, WallSetCarriesTheRecordAsStored) {
  Harness h;
  Config stored;
  stored.view = "weird";
  stored.hide = {"grid", "nonsense"};
  stored.fps = 0;
  stored.battery = "odd";
  App& app = h.with_state(stored);
  h.add_window("wall-0");
  ASSERT_TRUE(apply_json(app, R"({"sid":"pro_1","map":"de_dust2","speed":0,"util":false})").ok());
  EXPECT_EQ(
      h.events_named("wall:set"),
      std::vector<std::string>{
          R"({"fire":true,"hud":true,"map":"de_dust2","q":{"battery":"odd","fps":0,"full":true,"quality":"mid"},"sid":"pro_1","speed":1,"util":false,"view":"weird","x":["grid","nonsense"]})"});
}

// Whether the apply takes the event branch or the rebuild branch, the tray's pause item flips from
// its resume text to its pause text, and exactly one wall:pause "false" is sent.
TEST(ApplyWallpaper, ClearsTheUserPauseInTheTrayOnEitherBranch) {
  for (bool walls : {true, false}) {
    SCOPED_TRACE(walls ? "event" : "rebuild");
    Harness h;
    Config stored;
    stored.paused = true;
    App& app = h.with_state(stored);
    // The tray is built before the apply and the item pointer is kept, so the same item is
    // observed before and after.
    ASSERT_TRUE(build_tray(app, shell_texts("en", kTestSite), stored).ok());
    auto pause = h.shell.tray_item("pause");
    ASSERT_EQ(pause->text(), "Resume wallpaper");
    if (walls) h.add_window("wall-0");
    ASSERT_TRUE(apply_json(app, R"({"sid":"s","map":"m","speed":2})").ok());
    EXPECT_EQ(pause->text(), "Pause wallpaper");
    EXPECT_EQ(h.events_named("wall:pause"), std::vector<std::string>{"false"});
  }
}

// The check mark follows what the platform reports after the call, not what was asked: a disable
// that cannot take effect keeps the mark, and an unreadable state shows it unchecked. An absent
// argument makes no call at all.
TEST(ApplyWallpaper, LaunchAtLoginAndItsCheckMark) {
  struct Case {
    const char* name;
    const char* autostart;  // nullptr: absent
    bool enabled_before;
    bool unchangeable;
    bool unreadable;
    std::vector<std::string> calls;
    bool mark;
  };
  const Case cases[] = {
      {"absent leaves everything", nullptr, true, false, false, {}, true},
      {"turned on", "true", false, false, false, {"enable"}, true},
      {"turned off", "false", true, false, false, {"disable"}, false},
      {"cannot be removed keeps the mark", "false", true, true, false, {"disable"}, true},
      {"unreadable shows off", "true", false, false, true, {"enable"}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    h.platform.autostart = tc.enabled_before;
    App& app = h.with_state();
    // The failure flags are set only after the tray is built, so its first mark reads
    // enabled_before normally.
    ASSERT_TRUE(build_tray(app, shell_texts("en", kTestSite), Config{}).ok());
    h.platform.autostart_unchangeable = tc.unchangeable;
    h.platform.autostart_unreadable = tc.unreadable;
    std::string args = R"({"sid":"s","map":"m","speed":2)";
    if (tc.autostart) args += std::string(R"(,"autostart":)") + tc.autostart;
    ASSERT_TRUE(apply_json(app, args + "}").ok());
    EXPECT_EQ(h.platform.autostart_calls(), tc.calls);
    EXPECT_EQ(h.shell.tray_item("autostart")->checked(), tc.mark);
  }
}

// The save comes before the rebuild post, so speed 4 is on disk even though the call fails. The
// post error gains a "runtime error: " prefix, and wall:pause is still sent.
TEST(ApplyWallpaper, FailedRebuildPostIsReportedAfterTheSave) {
  Harness h;
  App& app = h.with_state();
  h.shell.fail_posts("the event loop has ended");
  auto result = apply_json(app, R"({"sid":"s","map":"m","speed":4})");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "runtime error: the event loop has ended");
  EXPECT_EQ(load_config(h.settings_file()).speed, 4);
  EXPECT_EQ(h.events_named("wall:pause"), std::vector<std::string>{"false"});
}

// With no roaming folder the settings cannot be written, yet the apply reports success and the
// change holds in memory.
TEST(ApplyWallpaper, UnwritableSettingsStillApplyInMemory) {
  Harness h;
  h.platform.roaming.reset();
  App& app = h.with_state();
  EXPECT_TRUE(apply_json(app, R"({"sid":"s","map":"m","speed":4})").ok());
  EXPECT_EQ(app.state().config.get().speed, 4);
}

// The path must begin with a single "/" and may not contain "//" anywhere; ".." segments, queries
// and fragments pass through unchanged onto the test site's address.
TEST(OpenSite, OpensSitePlusPathOrRefuses) {
  struct Case {
    const char* path;
    const char* opened;  // nullptr: refused with "bad path"
  };
  const Case cases[] = {
      {"/", "https://vantello.test/"},
      {"/pro/s1", "https://vantello.test/pro/s1"},
      {"/a/../b?x=1#frag", "https://vantello.test/a/../b?x=1#frag"},
      {"", nullptr},
      {"pro", nullptr},
      {"https://evil.example", nullptr},
      {"/a//b", nullptr},
      {"//evil.example", nullptr},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.path);
    Harness h;
    App& app = h.with_state();
    auto result = open_site(app, tc.path);
    if (tc.opened) {
      EXPECT_TRUE(result.ok());
      EXPECT_EQ(h.platform.opened_urls(), std::vector<std::string>{tc.opened});
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), "bad path");
      EXPECT_TRUE(h.platform.opened_urls().empty());
    }
  }
}

// Every request comes from the "settings" window, and its answers are collected by the fake
// responder passed in.
CommandRequest request(std::string name, std::string_view args,
                       std::shared_ptr<fakes::FakeResponder> responder) {
  return CommandRequest{std::move(name), parse_json(args), "settings", std::move(responder)};
}

// Names match exactly, so a change of case or a trailing space is unknown. dispatch_command
// returns false, queues nothing and gives no answer, leaving the request to the shell.
TEST(DispatchCommand, UnknownNamesAreLeftToTheShell) {
  for (const char* name : {"Apply_Wallpaper", "apply_wallpaper ", "OPEN_SITE", "wall-data", ""}) {
    SCOPED_TRACE(name);
    Harness h;
    App& app = h.with_state();
    auto responder = std::make_shared<fakes::FakeResponder>();
    auto req = request(name, "{}", responder);
    EXPECT_FALSE(dispatch_command(app, req));
    EXPECT_EQ(h.runtime.pending_tasks(), 0u);
    EXPECT_FALSE(responder->answered());
  }
}

// open_site answers during dispatch with one answer: a JSON null on success, the platform's error
// text unchanged, or the same argument-error form apply_wallpaper uses.
TEST(DispatchCommand, OpenSiteAnswersOnTheSpot) {
  struct Case {
    const char* args;
    std::optional<std::string> url_error;
    std::optional<std::string> resolved, rejected;
  };
  const Case cases[] = {
      {R"({"path":"/about"})", std::nullopt, "null", std::nullopt},
      {R"({"path":"/about"})", "no browser", std::nullopt, "no browser"},
      {R"({"path":"about"})", std::nullopt, std::nullopt, "bad path"},
      {R"({})", std::nullopt, std::nullopt,
       "invalid args `path` for command `open_site`: command open_site missing required key path"},
      {R"({"path":3})", std::nullopt, std::nullopt,
       "invalid args `path` for command `open_site`: invalid type: integer `3`, expected a string"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.args);
    Harness h;
    h.platform.open_url_error = tc.url_error;
    App& app = h.with_state();
    auto responder = std::make_shared<fakes::FakeResponder>();
    auto req = request("open_site", tc.args, responder);
    EXPECT_TRUE(dispatch_command(app, req));
    EXPECT_EQ(responder->answers(), 1);
    EXPECT_EQ(responder->resolved(), tc.resolved);
    EXPECT_EQ(responder->rejected(), tc.rejected);
  }
}

// dispatch_command only queues the task, so nothing is answered or saved until run_tasks. A
// refused choice then arrives as a rejection carrying apply_wallpaper's error text.
TEST(DispatchCommand, ApplyWallpaperRunsAsATask) {
  Harness h;
  App& app = h.with_state();
  auto responder = std::make_shared<fakes::FakeResponder>();
  auto req = request("apply_wallpaper", R"({"sid":"s","map":"m","speed":2})", responder);
  EXPECT_TRUE(dispatch_command(app, req));
  EXPECT_FALSE(responder->answered());
  EXPECT_FALSE(std::filesystem::exists(h.settings_file()));
  h.runtime.run_tasks();
  EXPECT_EQ(responder->resolved(), "null");
  EXPECT_TRUE(std::filesystem::exists(h.settings_file()));

  auto bad = std::make_shared<fakes::FakeResponder>();
  auto bad_req = request("apply_wallpaper", R"({"sid":"..","map":"m","speed":2})", bad);
  EXPECT_TRUE(dispatch_command(app, bad_req));
  h.runtime.run_tasks();
  EXPECT_EQ(bad->rejected(), "bad choice");
}

// Records each call the blocking job makes to fetch_wall_data.
struct DataCall {
  std::filesystem::path folder;
  std::string name;
};

// cache_folder joins the local folder, the id and "wall", or gives nullopt when there is no local
// folder. fetch_wall_data records its call and returns a copy of answer. calls is captured by
// reference and so must outlive the returned Services.
Services data_services(std::vector<DataCall>& calls, Result<std::string> answer) {
  Services s;
  s.cache_folder = [](const std::optional<std::filesystem::path>& local,
                      std::string_view id) -> std::optional<std::filesystem::path> {
    if (!local) return std::nullopt;
    return *local / std::string(id) / "wall";
  };
  s.fetch_wall_data = [&calls, answer](const std::filesystem::path& folder, std::string_view name) {
    calls.push_back({folder, std::string(name)});
    return answer;
  };
  return s;
}

// Running the task resolves the folder and queues exactly one blocking job; the answer comes only
// from that job, after run_blocking.
TEST(DispatchCommand, WallDataHandsOneJobToTheBlockingPool) {
  std::vector<DataCall> calls;
  Harness h;
  App& app = h.with_state({}, false, data_services(calls, std::string(R"({"a":1})")));
  auto responder = std::make_shared<fakes::FakeResponder>();
  auto req = request("wall_data", R"({"path":"../etc.json","x":1})", responder);
  EXPECT_TRUE(dispatch_command(app, req));
  h.runtime.run_tasks();
  EXPECT_FALSE(responder->answered());  // the worker is free again; the job answers
  EXPECT_EQ(h.runtime.pending_blocking(), 1u);
  h.runtime.run_blocking();
  EXPECT_EQ(responder->resolved(), R"({"a":1})");
  ASSERT_EQ(calls.size(), 1u);
  // The id in the folder comes from the app context built by the Harness.
  EXPECT_EQ(calls[0].folder, h.dir.path() / "local" / "app.vantello.desktop" / "wall");
  EXPECT_EQ(calls[0].name, "../etc.json");  // the job, not the command, judges the name
}

// Bad arguments and a missing local folder ("unknown path") are rejected in the task, before any
// job is queued. An error from the job reaches the caller unchanged. In every case exactly one
// answer is given.
TEST(DispatchCommand, WallDataRejections) {
  struct Case {
    const char* name;
    const char* args;
    bool has_local;
    Result<std::string> answer;
    std::string rejected;
    bool job;
  };
  const Case cases[] = {
      {"missing path", "{}", true, std::string("1"),
       "invalid args `path` for command `wall_data`: command wall_data missing required key path",
       false},
      {"null path", R"({"path":null})", true, std::string("1"),
       "invalid args `path` for command `wall_data`: invalid type: null, expected a string", false},
      {"path not a text", R"({"path":["index.json"]})", true, std::string("1"),
       "invalid args `path` for command `wall_data`: invalid type: sequence, expected a string",
       false},
      {"no local folder", R"({"path":"index.json"})", false, std::string("1"), "unknown path",
       false},
      {"job error unchanged", R"({"path":"index.json"})", true, fail("network: timed out"),
       "network: timed out", true},
  };
  // run_blocking is called even when no job was queued, so a stray job would show up as a second
  // answer or a recorded call.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<DataCall> calls;
    Harness h;
    if (!tc.has_local) h.platform.local.reset();
    App& app = h.with_state({}, false, data_services(calls, tc.answer));
    auto responder = std::make_shared<fakes::FakeResponder>();
    auto req = request("wall_data", tc.args, responder);
    EXPECT_TRUE(dispatch_command(app, req));
    h.runtime.run_tasks();
    EXPECT_EQ(h.runtime.pending_blocking(), tc.job ? 1u : 0u);
    h.runtime.run_blocking();
    EXPECT_EQ(responder->answers(), 1);
    EXPECT_EQ(responder->rejected(), tc.rejected);
    EXPECT_EQ(calls.size(), tc.job ? 1u : 0u);
  }
}

// A throw inside the command's task or its data job rejects the call; the test process living on
// to check the answer is the other half of the point.
TEST(DispatchCommand, WallDataThatThrowsRejectsItsCall) {
  struct Case {
    const char* name;
    bool in_task;  // thrown on the worker (resolving the folder) or in the blocking job
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"allocation failure in the task", true, [] { throw std::bad_alloc(); }},
      {"plain exception in the task", true, [] { throw std::runtime_error("boom"); }},
      {"allocation failure in the job", false, [] { throw std::bad_alloc(); }},
      {"plain exception in the job", false, [] { throw std::runtime_error("boom"); }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<DataCall> calls;
    Services services = data_services(calls, std::string("1"));
    // Only one service is replaced per case: cache_folder throws on the worker, and
    // fetch_wall_data throws inside the blocking job. Capturing tc by reference holds because the
    // cases array outlives the loop.
    if (tc.in_task) {
      services.cache_folder = [&tc](const std::optional<std::filesystem::path>&,
                                    std::string_view) -> std::optional<std::filesystem::path> {
        tc.fault();
        return std::nullopt;
      };
    } else {
      services.fetch_wall_data = [&tc](const std::filesystem::path&,
                                       std::string_view) -> Result<std::string> {
        tc.fault();
        return std::string("1");
      };
    }
    Harness h;
    App& app = h.with_state({}, false, std::move(services));
    auto responder = std::make_shared<fakes::FakeResponder>();
    auto req = request("wall_data", R"({"path":"index.json"})", responder);
    EXPECT_TRUE(dispatch_command(app, req));
    h.runtime.run_tasks();
    h.runtime.run_blocking();
    // Either way the call gets one rejection carrying kJobEndedWithoutResult rather than no answer
    // at all.
    EXPECT_EQ(responder->answers(), 1);
    EXPECT_EQ(responder->rejected(), std::string(kJobEndedWithoutResult));
  }
}

// On real worker threads, the tray change waits for the main thread, which makes it.
TEST(DispatchCommand, ApplyFromAWorkerChangesTheTrayOnTheMainThread) {
  // Built by hand rather than through the Harness so the commands run on a real thread pool
  // instead of the fake runtime's queues.
  fakes::FakeShell shell;
  fakes::FakePlatform platform;
  testing_support::TempDir dir;
  platform.roaming = dir.path();
  ThreadPoolRuntime runtime(2, 2);
  App app(shell, platform, std::make_shared<const AppContext>(build_app_context(kTestSite, "K")),
          runtime, Services{});
  Config stored;
  stored.paused = true;
  // The stored pause starts set, so the pause item's text has to change.
  app.register_state(std::make_unique<AppState>(stored, false));
  ASSERT_TRUE(build_tray(app, shell_texts("en", kTestSite), stored).ok());
  WindowDescription wall;
  wall.label = "wall-0";
  // A wall window sends the apply down the event branch.
  ASSERT_TRUE(shell.build_window(wall).ok());

  auto responder = std::make_shared<fakes::FakeResponder>();
  auto req =
      request("apply_wallpaper", R"({"sid":"s","map":"m","speed":2,"autostart":true})", responder);
  // The autostart argument makes the apply change the tray's check mark as well as its pause item.
  ASSERT_TRUE(dispatch_command(app, req));
  // The main thread keeps pumping the shell until the answer arrives; tray changes sent from a
  // worker run only during this pumping.
  ASSERT_TRUE(shell.pump_until([&] { return responder->answered(); }));
  EXPECT_EQ(responder->resolved(), "null");
  EXPECT_EQ(shell.tray_item("pause")->text(), "Pause wallpaper");
  EXPECT_TRUE(shell.tray_item("autostart")->checked());
  // Both tray items must have been changed on the main thread alone, never on a pool worker.
  EXPECT_TRUE(shell.tray_item("pause")->changed_only_on(shell.main_thread));
  EXPECT_TRUE(shell.tray_item("autostart")->changed_only_on(shell.main_thread));
}

}  // namespace
}  // namespace vantello
