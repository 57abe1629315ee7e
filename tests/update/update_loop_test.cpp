/*
 * Tests update_loop's timing and how it ends after an installed update. LoopRun drives the loop
 * with a scripted queue of cycle results and a sleep service that logs each wait and throws
 * StopLoop on a chosen count, since the loop has no other exit. Shell calls are appended after the
 * run, so a restart shows up at the end of the timeline. The last test runs the program's own
 * update loop against a test site and checks that each check follows its wait.
 */
#include "update/update_loop.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "app/run.hpp"
#include "fake_platform.hpp"
#include "fake_shell.hpp"
#include "lib/built_in_context.hpp"
#include "release_signing.hpp"
#include "test_server.hpp"

namespace vantello {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Thrown from the sleep service to leave update_loop; the tests expect exactly this type to
// escape.
struct StopLoop {};

// Runs the loop on this thread with the given cycle results; the cycles run on a real runtime.
// The loop is stopped (by a throw) from inside its `sleeps`-th sleep, after that sleep is recorded.
struct LoopRun {
  fakes::FakeShell shell;
  fakes::FakePlatform platform;
  ThreadPoolRuntime runtime{1, 1};
  std::vector<std::string> timeline;  // "sleep 45000", "cycle", "restart"...
  // Guards timeline, because cycles are recorded from the runtime's thread while sleeps are
  // recorded on the loop thread.
  std::mutex mutex;

  void run(std::deque<CycleResult> results, std::size_t sleeps) {
    Services services;
    services.sleep = [&](milliseconds duration) {
      std::lock_guard lock(mutex);
      timeline.push_back("sleep " + std::to_string(duration.count()));
      // The count drops before the check, so with sleeps 4 the fourth sleep is logged and then
      // ends the run.
      if (--sleeps == 0) throw StopLoop{};
    };
    App app(shell, platform, std::make_shared<const AppContext>(build_app_context()), runtime,
            std::move(services));
    const auto loop_thread = std::this_thread::get_id();
    UpdateCycle cycle = [&](App&) -> CycleResult {
      std::lock_guard lock(mutex);
      // Cycles get a distinct label on the loop thread, so the expected timelines also prove that
      // each cycle ran on another thread.
      timeline.push_back(std::this_thread::get_id() == loop_thread ? "cycle on the loop thread"
                                                                   : "cycle");
      if (results.empty()) return fail("the test has no further cycle");
      auto next = std::move(results.front());
      results.pop_front();
      return next;
    };
    EXPECT_THROW(update_loop(app, cycle), StopLoop);
    for (const auto& call : shell.calls()) timeline.push_back(call);
  }
};

TEST(UpdateLoop, FirstCycleAfter45SecondsThenEvery6HoursAfterEachEnds) {
  LoopRun loop;
  // The results false, a failure and false all lead to the same six-hour wait, so a failed cycle
  // does not shorten the interval.
  loop.run({CycleResult(false), CycleResult(fail("site down")), CycleResult(false)}, 4);
  EXPECT_EQ(loop.timeline,
            (std::vector<std::string>{"sleep 45000", "cycle", "sleep 21600000", "cycle",
                                      "sleep 21600000", "cycle", "sleep 21600000"}));
}

TEST(UpdateLoop, AnInstalledUpdateRestartsAndEndsTheCycles) {
  LoopRun loop;
  loop.run({CycleResult(false), CycleResult(true)}, 5);
  ASSERT_GE(loop.timeline.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(loop.timeline.begin(), loop.timeline.begin() + 4),
            (std::vector<std::string>{"sleep 45000", "cycle", "sleep 21600000", "cycle"}));
  // After the restart request the thread only waits for the process to end: no further cycle.
  for (std::size_t i = 4; i + 1 < loop.timeline.size(); ++i) {
    EXPECT_TRUE(loop.timeline[i].starts_with("sleep ")) << loop.timeline[i];
    // Waits after the restart request may be of any length except the six-hour interval.
    EXPECT_NE(loop.timeline[i], "sleep 21600000");
  }
  EXPECT_EQ(loop.timeline.back(), "restart");
}

TEST(UpdateLoop, TheProgramsUpdateThreadAsksTheEndpointAfter45SecondsThenEvery6Hours) {
  testing_support::TestSite site;
  site.answer([](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  fakes::FakeShell shell;
  fakes::FakePlatform platform;
  ThreadPoolRuntime runtime{1, 1};
  std::vector<milliseconds> sleeps;
  std::vector<std::size_t> asked_before_sleep;
  Services services = program_services();
  services.sleep = [&](milliseconds duration) {
    sleeps.push_back(duration);
    // Taken as each wait starts, so it counts the checks made before that wait.
    asked_before_sleep.push_back(site.requests().size());
    if (sleeps.size() == 3) throw StopLoop{};
  };
  App app(shell, platform,
          std::make_shared<const AppContext>(
              build_app_context(site.base(), testing_support::release_key().public_key())),
          runtime, std::move(services));
  EXPECT_THROW(app.services.update_loop(app), StopLoop);

  // The counts 0, 1 and 2 show that no request precedes the 45-second wait and that one more
  // request precedes each six-hour wait.
  EXPECT_EQ(sleeps, (std::vector<milliseconds>{seconds(45), seconds(21'600), seconds(21'600)}));
  EXPECT_EQ(asked_before_sleep, (std::vector<std::size_t>{0, 1, 2}));
  for (const auto& request : site.requests()) {
    EXPECT_EQ(request.path, "/download/update.json");
    auto accept = request.headers.find("Accept");
    ASSERT_NE(accept, request.headers.end());
    EXPECT_EQ(accept->second, "application/json");
  }
  EXPECT_TRUE(shell.calls().empty());  // no update: no clean-up, no restart
}

}  // namespace
}  // namespace vantello
