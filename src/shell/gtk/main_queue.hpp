#pragma once
// Jobs handed to the GTK main loop from any thread. Once the loop has ended, posting fails and
// jobs still queued are dropped (their destructors run, so waiters see the drop).

#include <memory>
#include <mutex>
#include <thread>

#include "shell/shell.hpp"

namespace vantello {

class MainQueue {
 public:
  MainQueue();
  Status post(Job job);
  // After this no job is taken and queued ones are dropped without running.
  void close();
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

 private:
  struct Shared {
    std::mutex lock;
    bool open = true;
  };
  struct Queued {
    Job job;
    std::shared_ptr<Shared> shared;
  };
  std::shared_ptr<Shared> shared_;
  std::thread::id main_thread_;
};

}  // namespace vantello
