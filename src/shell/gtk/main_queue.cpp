/*
 * Runs jobs from any thread on the GLib main loop; each idle source owns its job plus the shared
 * flag, which close clears so jobs still queued are freed unrun.
 */
#include "shell/gtk/main_queue.hpp"

#include <glib.h>

namespace vantello {

MainQueue::MainQueue()
    : shared_(std::make_shared<Shared>()), main_thread_(std::this_thread::get_id()) {}

Status MainQueue::post(Job job) {
  std::lock_guard guard(shared_->lock);
  if (!shared_->open) return fail("the event loop has ended");
  // Default priority, so jobs are not starved by redraws of busy pages.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* queued = static_cast<Queued*>(data);
        bool open = false;
        {
          std::lock_guard guard(queued->shared->lock);
          open = queued->shared->open;
        }
        // The job runs after the lock is released, so it may post or close itself without
        // deadlock.
        if (open) queued->job();
        return G_SOURCE_REMOVE;
      },
      new Queued{std::move(job), shared_},
      [](gpointer data) { delete static_cast<Queued*>(data); });
  return Done{};
}

void MainQueue::close() {
  std::lock_guard guard(shared_->lock);
  shared_->open = false;
}

}  // namespace vantello
