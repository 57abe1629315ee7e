#pragma once
// Where work runs off the main thread: a small worker pool for command tasks, a blocking pool for
// jobs that wait on disk or network, and detached threads for the loops that run forever.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantello {

using Task = std::function<void()>;

// What the caller of a job hears when the job ended by throwing instead of giving its result.
inline constexpr std::string_view kJobEndedWithoutResult = "the job ended without a result";

// Runs `job`; when it throws (an allocation failure included), `report` hears
// kJobEndedWithoutResult in its place. One failing job must cost its own call, never the process.
Task contained(Task job, std::function<void(std::string)> report);

// Long sleeps of the background loops go through this, so tests can run their cycles at once.
using Sleep = std::function<void(std::chrono::milliseconds)>;
void sleep_for_real(std::chrono::milliseconds duration);

// Starts a thread that nobody joins. A thread that cannot be started ends the process.
using ThreadStarter = std::function<void(Task body)>;
void start_detached(Task body);

class Runtime {
 public:
  virtual ~Runtime() = default;
  // A short task on a worker; it must not block for long (it may wait for the main thread).
  virtual void spawn(Task task) = 0;
  // A job that blocks (disk, network); it never occupies a worker.
  virtual void spawn_blocking(Task job) = 0;
};

// Runs tasks on `threads` workers in the order they were queued, spawning threads lazily up to
// the limit. Queued tasks that have not started when the pool is destroyed are dropped. A task
// that throws ends alone; its worker goes on with the next.
class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void push(Task task);

 private:
  void work();

  std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

class ThreadPoolRuntime final : public Runtime {
 public:
  explicit ThreadPoolRuntime(std::size_t workers = default_worker_count(),
                             std::size_t blocking_threads = 64);
  void spawn(Task task) override { workers_.push(std::move(task)); }
  void spawn_blocking(Task job) override { blocking_.push(std::move(job)); }

  static std::size_t default_worker_count();

 private:
  TaskPool workers_;
  TaskPool blocking_;
};

}  // namespace vantello
