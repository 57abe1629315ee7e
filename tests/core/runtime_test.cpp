#include "lib/runtime.hpp"

#include <gtest/gtest.h>

#include <future>
#include <latch>

namespace vantello {
namespace {

TEST(ThreadPoolRuntime, BlockingJobsLeaveTheWorkersFree) {
  ThreadPoolRuntime runtime(1, 4);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::latch blocking_started(2);
  for (int i = 0; i < 2; ++i) {
    runtime.spawn_blocking([&, released] {
      blocking_started.count_down();
      released.wait();
    });
  }
  blocking_started.wait();  // two jobs block at once on the blocking pool
  std::promise<void> task_ran;
  runtime.spawn([&] { task_ran.set_value(); });
  EXPECT_EQ(task_ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
}

TEST(ThreadPoolRuntime, OneWorkerRunsTasksInOrder) {
  ThreadPoolRuntime runtime(1, 1);
  std::vector<int> order;
  std::promise<void> done;
  for (int i = 0; i < 5; ++i) runtime.spawn([&order, i] { order.push_back(i); });
  runtime.spawn([&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace vantello
