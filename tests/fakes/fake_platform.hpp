#pragma once
// A platform that answers what the test sets and records what the program asked of it.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace vantello::fakes {

class FakePlatform final : public Platform {
  template <class F>
  auto locked(F f) {
    std::lock_guard lock(mutex_);
    return f();
  }

 public:
  bool is_on_battery() override {
    return locked([&] { return on_battery; });
  }
  bool is_fullscreen_foreground() override {
    return locked([&] { return fullscreen; });
  }
  std::vector<std::string> preferred_ui_languages() override {
    return locked([&] { return languages; });
  }
  std::optional<std::filesystem::path> roaming_app_data() override {
    return locked([&] { return roaming; });
  }
  std::optional<std::filesystem::path> local_app_data() override {
    return locked([&] { return local; });
  }
  Status attach_behind_icons(NativeWindow window, const MonitorRect& rect) override;
  Result<bool> is_autostart_enabled() override;
  Status enable_autostart() override;
  Status disable_autostart() override;
  Status open_url(std::string_view url) override;
  bool can_start_installers() override {
    return locked([&] { return installers_start; });
  }
  Status start_installer(const std::filesystem::path& installer,
                         const std::vector<std::string>& args) override;

  // What the test sets. Change them only while no other thread runs program code.
  bool on_battery = false;
  bool fullscreen = false;
  std::vector<std::string> languages = {"en-US"};
  std::optional<std::filesystem::path> roaming;
  std::optional<std::filesystem::path> local;
  std::optional<std::string> attach_error;  // every attachment fails with it
  bool autostart = false;
  bool autostart_unreadable = false;
  bool autostart_unchangeable = false;
  std::optional<std::string> open_url_error;
  bool installers_start = true;                // as on Windows
  std::optional<std::string> installer_error;  // every installer start fails with it
  std::function<void()> on_installer_start;    // runs inside each start, before it answers

  struct InstallerStart {
    std::filesystem::path program;
    std::vector<std::string> args;
    bool program_existed = false;  // the file was on disk when the start was asked for
  };

  // What the program asked.
  std::vector<std::pair<NativeWindow, MonitorRect>> attached();
  std::vector<std::string> autostart_calls();  // "enable", "disable"
  std::vector<std::string> opened_urls();
  std::vector<InstallerStart> installer_starts();

 private:
  std::mutex mutex_;
  std::vector<std::pair<NativeWindow, MonitorRect>> attached_;
  std::vector<std::string> autostart_calls_;
  std::vector<std::string> opened_urls_;
  std::vector<InstallerStart> installer_starts_;
};

}  // namespace vantello::fakes
