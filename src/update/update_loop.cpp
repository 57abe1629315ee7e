/*
 * Runs update cycles forever on the calling thread: after kFirstUpdateDelay, each cycle runs on
 * the runtime's blocking pool and is waited for. When a cycle reports an install, the shell
 * restarts and the thread only sleeps.
 */
#include "update/update_loop.hpp"

#include <future>
#include <memory>

namespace vantello {

namespace {

CycleResult run_to_completion(App& app, const UpdateCycle& cycle) {
  // The promise is shared with the task. If the task is destroyed without running, the future
  // reports a broken promise, which is caught below.
  auto answer = std::make_shared<std::promise<CycleResult>>();
  auto result = answer->get_future();
  app.runtime.spawn_blocking([&app, &cycle, answer] {
    try {
      answer->set_value(cycle(app));
    } catch (const std::exception& error) {
      answer->set_value(fail(std::string("update cycle: ") + error.what()));
    }
  });
  try {
    return result.get();
  } catch (const std::future_error&) {
    return fail("the update cycle was dropped before it ran");
  }
}

}  // namespace

void update_loop(App& app, const UpdateCycle& cycle) {
  app.services.sleep(kFirstUpdateDelay);
  for (;;) {
    // A failure's text goes nowhere: the next cycle simply tries again from the start.
    const CycleResult result = run_to_completion(app, cycle);
    if (result.ok() && result.value()) {
      app.shell.restart();
      for (;;) app.services.sleep(std::chrono::hours(24));
    }
    app.services.sleep(kUpdateInterval);
  }
}

void update_loop(App& app) {
  update_loop(app, [](App& running) { return check_and_install(running); });
}

}  // namespace vantello
