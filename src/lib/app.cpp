/*
 * Binds the handle's references and takes ownership of the context and services. The shared state
 * is set once after construction, and a second registration or a lookup before it aborts the
 * process.
 */
#include "lib/app.hpp"

#include <cstdlib>

namespace vantello {

void Services::idle_forever(App& app) {
  for (;;) app.services.sleep(std::chrono::hours(24));
}

App::App(Shell& shell_, Platform& platform_, std::shared_ptr<const AppContext> context_,
         Runtime& runtime_, Services services_)
    : shell(shell_),
      platform(platform_),
      context(std::move(context_)),
      runtime(runtime_),
      services(std::move(services_)) {}

AppState& App::state() {
  if (!state_) std::abort();
  return *state_;
}

void App::register_state(std::unique_ptr<AppState> state) {
  if (state_) std::abort();
  state_ = std::move(state);
}

}  // namespace vantello
