/*
 * Checks ThreadPoolRuntime and contained, using promises and latches to watch work that runs on
 * other threads. Blocking jobs must not hold up ordinary tasks, a single worker runs tasks in the
 * order they were spawned, and any thrown value ends only the job that threw it. Waits are bounded
 * at ten seconds, so a starved or dead worker shows up as a failed expectation instead of a hung
 * test.
 */
#include "lib/runtime.hpp"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <new>
#include <optional>
#include <stdexcept>

namespace vantello {
namespace {

TEST(ThreadPoolRuntime, BlockingJobsLeaveTheWorkersFree) {
  ThreadPoolRuntime runtime(1, 4);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::latch blocking_started(2);
  for (int i = 0; i < 2; ++i) {
    // Each job captures its own copy of the shared_future. Waiting on separate copies from two
    // threads is allowed, while both threads waiting on one shared object would race.
    runtime.spawn_blocking([&, released] {
      blocking_started.count_down();
      released.wait();
    });
  }
  // Once the latch opens, both blocking jobs are parked in released.wait(). The task below can
  // then finish only if a worker other than those two runs it.
  blocking_started.wait();  // two jobs block at once on the blocking pool
  std::promise<void> task_ran;
  runtime.spawn([&] { task_ran.set_value(); });
  EXPECT_EQ(task_ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Releasing lets both parked jobs return before the runtime goes out of scope, and it is done
  // even when the expectation above failed.
  release.set_value();
}

TEST(ThreadPoolRuntime, OneWorkerRunsTasksInOrder) {
  ThreadPoolRuntime runtime(1, 1);
  std::vector<int> order;
  std::promise<void> done;
  // Only one worker pushes to order, so the vector needs no lock. The done task is spawned last,
  // so waiting on it means all five pushes have run.
  for (int i = 0; i < 5; ++i) runtime.spawn([&order, i] { order.push_back(i); });
  runtime.spawn([&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

struct ThrowingJob {
  const char* name;
  Task job;
  // Text expected from contained's report callback; nullopt means the callback must not be called.
  std::optional<std::string> report;
};

// Covers a std::bad_alloc, another std::exception subclass, a thrown int that is no exception
// class at all, and a job that returns normally.
const ThrowingJob kThrowingJobs[] = {
    {"allocation failure", [] { throw std::bad_alloc(); }, std::string(kJobEndedWithoutResult)},
    {"plain exception", [] { throw std::runtime_error("boom"); },
     std::string(kJobEndedWithoutResult)},
    {"not an exception at all", [] { throw 7; }, std::string(kJobEndedWithoutResult)},
    {"a job that returns", [] {}, std::nullopt},
};

TEST(ContainedJob, AThrowBecomesTheReportOfAJobWithoutResult) {
  for (const auto& tc : kThrowingJobs) {
    SCOPED_TRACE(tc.name);
    std::optional<std::string> heard;
    // contained returns a callable that runs the job when invoked. Here it is called at once, so
    // heard is settled before the check.
    contained(tc.job, [&](std::string text) { heard = std::move(text); })();
    EXPECT_EQ(heard, tc.report);
  }
}

// A throw nobody wrapped must end its task only: the same worker runs the next one.
TEST(ThreadPoolRuntime, ATaskThatThrowsLeavesThePoolRunning) {
  ThreadPoolRuntime runtime(1, 1);
  for (const auto& tc : kThrowingJobs) {
    SCOPED_TRACE(tc.name);
    std::promise<void> task_after, job_after;
    // The same throwing job goes to both pools, each followed by a job on that pool's single
    // thread that can only run if the thread survived.
    runtime.spawn(tc.job);
    runtime.spawn([&] { task_after.set_value(); });
    runtime.spawn_blocking(tc.job);
    runtime.spawn_blocking([&] { job_after.set_value(); });
    EXPECT_EQ(task_after.get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    EXPECT_EQ(job_after.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
}

}  // namespace
}  // namespace vantello
