#include "lib/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/stack_thread.hpp"
#include "lib/commands.hpp"
#include "lib/settings_window.hpp"
#include "lib/setup.hpp"

namespace vantello {

ExitDecision run_event_policy(const ExitRequest& request) {
  return request.code ? ExitDecision::allow : ExitDecision::refuse;
}

void run_app(ShellBuilder& builder, Platform& platform, const ContextFactory& make_context,
             Runtime& runtime, Services services) {
  // The callbacks are installed before the application exists; the shell calls none of them
  // before the setup hook, which runs after `app` is in place.
  auto app = std::make_shared<App*>(nullptr);
  builder.on_second_start(
      [app](const std::vector<std::string>&, const std::string&) { show_settings_window(**app); });
  builder.on_command([app](CommandRequest& request) { return dispatch_command(**app, request); });
  builder.on_setup([app] { return setup(**app); });

  std::shared_ptr<const AppContext> context;
  auto built_context = run_with_stack(
      kContextStackBytes, [&] { context = std::make_shared<const AppContext>(make_context()); });
  if (!built_context) std::exit(1);

  auto shell = builder.build(context);
  if (!shell) {
    std::fprintf(stderr, "error while building VANTELLO: %s\n", shell.error().c_str());
    std::exit(1);
  }
  App application(**shell, platform, context, runtime, std::move(services));
  *app = &application;
  (*shell)->run(run_event_policy);
  std::abort();  // the event loop never hands the thread back
}

}  // namespace vantello
