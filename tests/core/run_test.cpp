/*
 * Checks the exit policy, run_with_stack, and run_app with a fake shell builder. The fake signals
 * entry into the event loop by throwing fakes::EventLoopEntered, so each run_app call ends in
 * EXPECT_THROW. Callbacks given to while_running run at that point, and the test inspects the
 * shell afterwards. The Setup tests call setup on a Harness app and check the tray, windows and
 * recorded threads it leaves behind.
 */
#include "lib/run.hpp"

#include <gtest/gtest.h>

#ifdef __linux__
#include <pthread.h>
#endif

#include "base/stack_thread.hpp"
#include "harness.hpp"
#include "lib/setup.hpp"

namespace vantello {
namespace {

using testing_support::Harness;
using testing_support::kTestSite;
using testing_support::write_text;

// A request with no code (as when the last window closes) is refused. A request with any code,
// negative included, is allowed.
TEST(RunEventPolicy, OnlyAnExitWithACodeGoesThrough) {
  struct Case {
    std::optional<int> code;
    ExitDecision decision;
  };
  for (const Case& tc : {Case{std::nullopt, ExitDecision::refuse}, Case{0, ExitDecision::allow},
                         Case{3, ExitDecision::allow}, Case{-1, ExitDecision::allow}}) {
    EXPECT_EQ(run_event_policy(ExitRequest{tc.code}), tc.decision) << tc.code.value_or(999);
  }
}

TEST(StackThread, RunsOnAThreadWithTheAskedStack) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  std::size_t stack = 0;
  // run_with_stack runs the body on another thread, and the body's writes are read after the call,
  // so the call waits for the body to finish.
  ASSERT_TRUE(run_with_stack(kContextStackBytes, [&] {
                ran_on = std::this_thread::get_id();
#ifdef __linux__
                pthread_attr_t attributes;
                // On Linux this reads the thread's actual stack size. Elsewhere the asked size is
                // assumed.
                pthread_getattr_np(pthread_self(), &attributes);
                pthread_attr_getstacksize(&attributes, &stack);
                pthread_attr_destroy(&attributes);
#else
                stack = kContextStackBytes;
#endif
              }).ok());
  EXPECT_NE(ran_on, caller);
  // 8388608 is 8 MiB, the least stack size the context thread must get.
  EXPECT_GE(stack, std::size_t{8388608});
}

struct Started {
  std::vector<Task> threads;
};

Services recording(Started& started) {
  Services s;
  // Tasks are stored, not run. Started is captured by reference, so it must outlive the Services.
  s.start_thread = [&started](Task body) { started.threads.push_back(std::move(body)); };
  return s;
}

AppContext test_context() {
  return build_app_context(kTestSite, "KEY");
}

TEST(RunApp, AssemblesBuildsAndEntersTheLoop) {
  fakes::FakeShell shell;
  fakes::FakeShellBuilder builder(shell);
  fakes::FakePlatform platform;
  testing_support::TempDir dir;
  platform.roaming = dir.path();
  fakes::ManualRuntime runtime;
  Started started;
  std::thread::id context_thread;
  // Each value starts as the opposite of what is expected, so a callback that never ran fails the
  // checks.
  ExitDecision closed_last_window = ExitDecision::allow, quit = ExitDecision::refuse;
  bool command_known = true;
  shell.while_running([&] {
    closed_last_window = shell.request_exit(std::nullopt);
    quit = shell.request_exit(0);
    CommandRequest unknown{"nope", json::Object{}, "settings",
                           std::make_shared<fakes::FakeResponder>()};
    command_known = shell.invoke(unknown);
  });
  EXPECT_THROW(run_app(
                   builder, platform,
                   [&] {
                     context_thread = std::this_thread::get_id();
                     return test_context();
                   },
                   runtime, recording(started)),
               fakes::EventLoopEntered);
  EXPECT_TRUE(builder.complete_at_build());
  ASSERT_TRUE(builder.built_context());
  EXPECT_EQ(builder.built_context()->config.site, kTestSite);
  // The context factory must run on a thread other than the caller's.
  EXPECT_NE(context_thread, std::this_thread::get_id());
  EXPECT_FALSE(shell.setup_error());
  EXPECT_TRUE(shell.tray());
  EXPECT_TRUE(shell.window("settings"));
  // A fresh settings folder holds no file, so setup opens the settings window and starts its two
  // threads.
  EXPECT_EQ(started.threads.size(), 2u);
  EXPECT_EQ(closed_last_window, ExitDecision::refuse);
  EXPECT_EQ(quit, ExitDecision::allow);
  EXPECT_FALSE(command_known);
}

// Every second start, whatever its arguments or working folder, unminimizes, shows and focuses the
// existing settings window rather than building another.
TEST(RunApp, SecondStartFocusesTheOpenSettingsWindow) {
  fakes::FakeShell shell;
  fakes::FakeShellBuilder builder(shell);
  fakes::FakePlatform platform;
  fakes::ManualRuntime runtime;
  Started started;
  shell.while_running([&] {
    shell.minimize("settings");
    shell.second_start({"--autostart"}, "/somewhere");
    shell.second_start();
  });
  EXPECT_THROW(run_app(builder, platform, test_context, runtime, recording(started)),
               fakes::EventLoopEntered);
  EXPECT_EQ(shell.calls(),
            (std::vector<std::string>{"build settings", "unminimize settings", "show settings",
                                      "focus settings", "unminimize settings", "show settings",
                                      "focus settings"}));
  EXPECT_FALSE(shell.window("settings")->minimized);
}

TEST(RunApp, SecondStartAfterTheWindowClosedOpensItAgain) {
  fakes::FakeShell shell;
  fakes::FakeShellBuilder builder(shell);
  fakes::FakePlatform platform;
  fakes::ManualRuntime runtime;
  Started started;
  shell.while_running([&] {
    // With the settings window destroyed, the next second start must build it again.
    EXPECT_TRUE(shell.destroy_window("settings").ok());
    shell.second_start();
  });
  EXPECT_THROW(run_app(builder, platform, test_context, runtime, recording(started)),
               fakes::EventLoopEntered);
  EXPECT_TRUE(shell.window("settings"));
}

TEST(RunAppDeathTest, FailedBuildEndsTheProcess) {
  fakes::FakeShell shell;
  fakes::FakeShellBuilder builder(shell);
  builder.fail_build("no display");
  fakes::FakePlatform platform;
  fakes::ManualRuntime runtime;
  // A failed build prints the error to stderr with a fixed prefix and ends the process with code
  // 1.
  EXPECT_EXIT(run_app(builder, platform, test_context, runtime, Services{}),
              ::testing::ExitedWithCode(1), "error while building VANTELLO: no display\n");
}

TEST(Setup, FirstWindowDependsOnTheStoredChoice) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool walls;
  };
  // Wall windows open when sid is a string, whether or not map is set. A null sid, a missing file
  // or a file that fails to parse opens the settings window.
  const Case cases[] = {
      {"no file", std::nullopt, false},
      {"broken file", "{\"sid\": \"s\",", false},
      {"sid null", R"({"sid": null, "map": "m"})", false},
      {"sid without map", R"({"sid": "s"})", true},
      {"sid and map", R"({"sid": "s", "map": "m"})", true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Harness h;
    // One monitor, so the wall case opens exactly one window, "wall-0".
    h.shell.set_monitors({{0, 0, 800, 600, 1.0}});
    if (tc.file) write_text(h.settings_file(), *tc.file);
    App& app = h.make();
    ASSERT_TRUE(setup(app).ok());
    EXPECT_TRUE(h.shell.tray());
    EXPECT_EQ(h.shell.window("settings").has_value(), !tc.walls);
    EXPECT_EQ(h.shell.window("wall-0").has_value(), tc.walls);
    EXPECT_EQ(app.state().monitors.get().size(), tc.walls ? 1u : 0u);
    // Reading never writes.
    EXPECT_EQ(std::filesystem::exists(h.settings_file()), tc.file.has_value());
    if (tc.file) {
      EXPECT_EQ(testing_support::read_text(h.settings_file()), *tc.file);
    }
  }
}

TEST(Setup, StateFromTheFileAndThePowerState) {
  Harness h;
  h.platform.on_battery = true;
  write_text(h.settings_file(), R"({"paused": true, "lang": "zh-cn"})");
  App& app = h.make();
  ASSERT_TRUE(setup(app).ok());
  // The battery state comes from the platform, not from the file.
  EXPECT_TRUE(app.state().on_battery.get());
  EXPECT_FALSE(app.state().fullscreen.get());
  // paused is true and lang is zh-cn, so the pause item shows the zh-cn resume text.
  EXPECT_EQ(h.shell.tray_item("pause")->text(), "继续播放");
  EXPECT_NE(h.shell.window("settings")->description.init_scripts.at(0).find(R"("batt":true)"),
            std::string::npos);
}

TEST(Setup, StartsTheUpdateThreadThenTheWatcher) {
  Harness h;
  std::vector<std::string> ran;
  struct Stop {};
  Services s;
  s.update_loop = [&](App&) { ran.push_back("update"); };
  // The watcher's first sleep throws Stop, which ends its loop after one pass.
  s.sleep = [&](std::chrono::milliseconds) {
    ran.push_back("watch");
    throw Stop{};
  };
  App& app = h.make(s);
  ASSERT_TRUE(setup(app).ok());
  ASSERT_EQ(h.started_threads.size(), 2u);
  // Running the stored tasks in order shows that index 0 is the update loop and index 1 the
  // watcher.
  h.started_threads[0]();
  EXPECT_THROW(h.started_threads[1](), Stop);
  EXPECT_EQ(ran, (std::vector<std::string>{"update", "watch"}));
}

// A tray failure returns its error text as given, and setup stops before building any window or
// starting any thread.
TEST(Setup, TrayFailureFailsSetupBeforeAnyWindow) {
  Harness h;
  h.shell.fail_tray("no tray");
  App& app = h.make();
  auto done = setup(app);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "no tray");
  EXPECT_TRUE(h.shell.window_labels().empty());
  EXPECT_TRUE(h.started_threads.empty());
}

}  // namespace
}  // namespace vantello
