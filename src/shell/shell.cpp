#include "shell/shell.hpp"

#include <future>

namespace vantello {

Status Shell::run_on_main(Job job) {
  if (on_main_thread()) {
    job();
    return Done{};
  }
  // The promise lives in the posted job: if the loop drops the job unrun, the future breaks.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  auto posted = post_to_main([job = std::move(job), done = std::move(done)]() mutable {
    job();
    done->set_value();
  });
  if (!posted) return posted;
  try {
    finished.get();
  } catch (const std::future_error&) {
    return fail("the main thread dropped the job");
  }
  return Done{};
}

}  // namespace vantello
