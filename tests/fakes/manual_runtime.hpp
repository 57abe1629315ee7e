/*
 * Holds worker tasks and blocking jobs in two separate queues until the test drains one of them on
 * its own thread. Nothing runs when it is spawned, so a test can check state between a spawn and
 * its execution.
 */
#pragma once
// A runtime that only queues: the test decides when worker tasks and blocking jobs run.

#include <deque>
#include <mutex>

#include "lib/runtime.hpp"

namespace vantello::fakes {

class ManualRuntime final : public Runtime {
 public:
  void spawn(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void spawn_blocking(Task job) override {
    std::lock_guard lock(mutex_);
    blocking_.push_back(std::move(job));
  }
  std::size_t run_tasks() { return drain(tasks_); }
  std::size_t run_blocking() { return drain(blocking_); }
  std::size_t pending_tasks() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  std::size_t pending_blocking() {
    std::lock_guard lock(mutex_);
    return blocking_.size();
  }

 private:
  // Each task is popped under the lock but run outside it, so tasks that spawn into the same queue
  // run in this drain and are included in the returned count.
  std::size_t drain(std::deque<Task>& queue) {
    std::size_t n = 0;
    for (;;) {
      Task next;
      {
        std::lock_guard lock(mutex_);
        if (queue.empty()) return n;
        next = std::move(queue.front());
        queue.pop_front();
      }
      next();
      ++n;
    }
  }

  std::mutex mutex_;
  std::deque<Task> tasks_;
  std::deque<Task> blocking_;
};

}  // namespace vantello::fakes
