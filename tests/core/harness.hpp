/*
 * Shared test helpers. TempDir gives each test a randomly named folder that is removed when it
 * goes out of scope, and read_text and write_text move raw bytes to and from files. Harness points
 * the fake platform's roaming and local folders into its TempDir and builds an App on demand. make
 * or with_state must be called before app is used.
 */
#pragma once
// One application over the fake shell, platform and runtime, with its folders in a fresh
// temporary directory. Threads the program starts are recorded, not started.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "fake_platform.hpp"
#include "fake_shell.hpp"
#include "lib/app.hpp"
#include "lib/built_in_context.hpp"
#include "manual_runtime.hpp"

namespace vantello::testing_support {

inline constexpr std::string_view kTestSite = "https://vantello.test";

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // The name joins two random_device draws, so tests running at the same time get separate
    // folders.
    path_ = std::filesystem::temp_directory_path() /
            ("vantello-core-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads in binary mode so bytes come back unchanged. A missing or unreadable file gives an empty
  // string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::filesystem::path& path, std::string_view text) {
  // Creates any missing parent folders first, so tests can write deep paths in one call.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline json::Value parse_json(std::string_view text) {
  return json::parse(text).value();
}

struct Harness {
  TempDir dir;
  fakes::FakeShell shell;
  fakes::FakePlatform platform;
  fakes::ManualRuntime runtime;
  std::vector<Task> started_threads;
  // What `make` hands the application; change it before.
  AppContext context = build_app_context(kTestSite, "KEY");
  std::unique_ptr<App> app;

  Harness() {
    platform.roaming = dir.path() / "roaming";
    platform.local = dir.path() / "local";
  }

  std::filesystem::path settings_file() const {
    // The settings file path under the roaming folder. Setup tests write here to control what the
    // App reads.
    return dir.path() / "roaming" / "app.vantello.desktop" / "config.json";
  }

  App& make(Services services = {}) {
    // Replaces any start_thread the caller passed, so program threads are only stored. A test runs
    // them by calling the stored tasks.
    services.start_thread = [this](Task body) { started_threads.push_back(std::move(body)); };
    // The context is copied into a shared const, so changes to the context field after make do not
    // reach this App.
    app = std::make_unique<App>(shell, platform, std::make_shared<const AppContext>(context),
                                runtime, std::move(services));
    return *app;
  }

  // An application whose setup has registered this state (tray not built).
  App& with_state(Config config = {}, bool on_battery = false, Services services = {}) {
    make(std::move(services));
    app->register_state(std::make_unique<AppState>(std::move(config), on_battery));
    return *app;
  }

  std::vector<std::string> events_named(std::string_view name) {
    std::vector<std::string> payloads;
    // Keeps only the payloads of events with the given name, in the order the shell recorded them.
    for (const auto& [event, payload] : shell.events()) {
      if (event == name) payloads.push_back(payload);
    }
    return payloads;
  }

  void add_window(const std::string& label) {
    WindowDescription d;
    d.label = label;
    EXPECT_TRUE(shell.build_window(d).ok()) << label;
  }
};

}  // namespace vantello::testing_support
