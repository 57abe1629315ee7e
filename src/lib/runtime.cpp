#include "lib/runtime.hpp"

#include <algorithm>

namespace vantello {

void sleep_for_real(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void start_detached(Task body) {
  // std::thread throws when it cannot start; uncaught, that ends the process as it must.
  std::thread(std::move(body)).detach();
}

Task contained(Task job, std::function<void(std::string)> report) {
  return [job = std::move(job), report = std::move(report)] {
    try {
      job();
    } catch (...) {
      // The report may fail to allocate too; the pool then drops the throw on its own.
      report(std::string(kJobEndedWithoutResult));
    }
  };
}

TaskPool::TaskPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(1, max_threads)) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskPool::push(Task task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  if (idle_ < queue_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { work(); });
  } else {
    ready_.notify_one();
  }
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // Nobody asked to hear of this throw; the worker must outlive it all the same.
    }
    lock.lock();
  }
}

ThreadPoolRuntime::ThreadPoolRuntime(std::size_t workers, std::size_t blocking_threads)
    : workers_(workers), blocking_(blocking_threads) {}

std::size_t ThreadPoolRuntime::default_worker_count() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

}  // namespace vantello
