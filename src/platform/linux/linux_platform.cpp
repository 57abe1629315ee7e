/*
 * Implements Platform on Linux, mostly by handing each call to a helper: sysfs for battery state,
 * the X11 watcher for fullscreen, GLib for languages and user folders, and AutostartEntry for
 * launch at login. The class lives in an anonymous namespace, so make_linux_platform is the only
 * way to get one.
 */
#include "platform/linux/linux_platform.hpp"

#include <glib.h>

#include "platform/linux/autostart.hpp"
#include "platform/linux/power_supply.hpp"
#include "platform/linux/process_launch.hpp"
#include "platform/linux/ui_languages.hpp"
#include "platform/linux/x11_desktop.hpp"

namespace vantello {

namespace {

std::optional<std::filesystem::path> folder_or_none(const char* folder) {
  // An unset or empty folder is reported as none rather than as an empty relative path.
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return std::filesystem::path(folder);
}

std::filesystem::path default_autostart_folder() {
  // Used when the settings name no autostart folder, but since it is passed to value_or it is
  // computed in every case.
  return std::filesystem::path(g_get_user_config_dir()) / "autostart";
}

Result<std::filesystem::path> own_executable() {
  std::error_code error;
  // Reads the kernel's link to the running binary, so the entry names the file actually running.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("/proc/self/exe: " + error.message());
  return path;
}

class LinuxPlatform final : public Platform {
 public:
  // Identifier and product name go into the autostart entry; the power root goes to the battery
  // check.
  explicit LinuxPlatform(LinuxPlatformSettings settings)
      : power_root_(std::move(settings.power_supply_root)),
        autostart_(settings.autostart_folder.value_or(default_autostart_folder()),
                   std::move(settings.identifier), std::move(settings.product_name)) {}

  bool is_on_battery() override { return on_battery_from_sysfs(power_root_); }
  bool is_fullscreen_foreground() override { return x11_fullscreen_foreground(); }

  std::vector<std::string> preferred_ui_languages() override {
    std::vector<std::string> names;
    // GLib owns this NULL-terminated list; each name is copied into a string before the list is
    // turned into languages.
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
      names.emplace_back(*name);
    }
    return languages_from_locale_names(names);
  }

  std::optional<std::filesystem::path> roaming_app_data() override {
    return folder_or_none(g_get_user_config_dir());
  }
  std::optional<std::filesystem::path> local_app_data() override {
    return folder_or_none(g_get_user_data_dir());
  }

  Status attach_behind_icons(NativeWindow window, const MonitorRect& rect) override {
    return attach_x11_window_behind_icons(window, rect);
  }

  Result<bool> is_autostart_enabled() override { return autostart_.is_enabled(); }
  Status enable_autostart() override {
    // Resolved each time autostart is turned on, so the entry names the binary that turned it on.
    auto executable = own_executable();
    if (!executable) return fail(executable.error());
    return autostart_.enable(*executable);
  }
  Status disable_autostart() override { return autostart_.disable(); }

  Status open_url(std::string_view url) override { return open_with_default_handler(url); }

  // Update installers are Windows programs (NSIS executables and MSI packages); starting one here
  // could only fail later or run it under whatever binary format handler the system happens to
  // have, so an offered update stops at the check, and nothing is ever run.
  bool can_start_installers() override { return false; }
  // The arguments are ignored; every call fails with the installer's file name in the message.
  Status start_installer(const std::filesystem::path& installer,
                         const std::vector<std::string>&) override {
    return fail("cannot start the installer " + installer.filename().string() +
                ": update installers are Windows programs");
  }

 private:
  // Passed to on_battery_from_sysfs on every is_on_battery call.
  std::filesystem::path power_root_;
  AutostartEntry autostart_;
};

}  // namespace

std::unique_ptr<Platform> make_linux_platform(LinuxPlatformSettings settings) {
  return std::make_unique<LinuxPlatform>(std::move(settings));
}

}  // namespace vantello
