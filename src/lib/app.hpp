#pragma once
// The application handle: what every callback, command, job and background loop reaches the
// shell, the platform, the built context and the shared state through. Passed by reference.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/app_context.hpp"
#include "base/result.hpp"
#include "lib/app_state.hpp"
#include "lib/runtime.hpp"
#include "platform/platform.hpp"
#include "shell/shell.hpp"

namespace vantello {

class App;

// Work the host core hands to other pieces; injected so tests can replace each one.
struct Services {
  // The data cache folder under the local application-data folder; empty when it has none.
  std::function<std::optional<std::filesystem::path>(
      const std::optional<std::filesystem::path>& local_app_data, std::string_view identifier)>
      cache_folder;
  // One data file as compact JSON text, or the error text the page receives. Runs on the
  // blocking pool.
  std::function<Result<std::string>(const std::filesystem::path& cache_folder,
                                    std::string_view name)>
      fetch_wall_data;
  // The body of the update thread; never returns.
  std::function<void(App&)> update_loop = idle_forever;
  Sleep sleep = sleep_for_real;
  ThreadStarter start_thread = start_detached;

  static void idle_forever(App& app);
};

class App {
 public:
  App(Shell& shell, Platform& platform, std::shared_ptr<const AppContext> context, Runtime& runtime,
      Services services);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Shell& shell;
  Platform& platform;
  const std::shared_ptr<const AppContext> context;
  Runtime& runtime;
  const Services services;

  // Registered once by setup; looking it up before that is a programming error and ends the
  // process.
  AppState& state();
  void register_state(std::unique_ptr<AppState> state);

  const std::string& site() const { return context->config.site; }
  const std::string& identifier() const { return context->config.identifier; }

 private:
  std::unique_ptr<AppState> state_;
};

}  // namespace vantello
