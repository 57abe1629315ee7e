/*
 * Implements Platform on top of a Win32 call table it owns, mostly by forwarding to the portable
 * algorithms that take that table. Folder queries become optional paths. Autostart is keyed by the
 * product name, converted to UTF-16 once. Installers start as processes, and Windows Installer
 * packages go to msiexec.exe from the system folder.
 */
#include "platform/windows/windows_platform.hpp"

#include "platform/windows/autostart.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/desktop_attachment.hpp"
#include "platform/windows/foreground.hpp"
#include "platform/windows/ui_languages.hpp"
#include "platform/windows/utf16.hpp"

namespace vantello {

namespace {

using win32::utf16_from_utf8;
using win32::utf8_lossy;

std::optional<std::filesystem::path> as_path(const std::optional<std::u16string>& folder) {
  // A missing folder and an empty answer are both reported as no path.
  if (!folder || folder->empty()) return std::nullopt;
  return std::filesystem::path(*folder);
}

bool is_msi_package(const std::filesystem::path& file) {
  auto extension = file.extension().u16string();
  // Lowercases ASCII letters only, so "Setup.MSI" still compares equal to ".msi".
  for (auto& unit : extension) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return extension == u".msi";
}

class WindowsPlatform final : public Platform {
 public:
  WindowsPlatform(std::unique_ptr<win32::Calls> calls, std::string product_name)
      : calls_(std::move(calls)), run_value_name_(utf16_from_utf8(product_name)) {}

  bool is_on_battery() override { return win32::is_on_battery(*calls_); }
  bool is_fullscreen_foreground() override { return win32::is_fullscreen_foreground(*calls_); }
  std::vector<std::string> preferred_ui_languages() override {
    return win32::preferred_ui_languages(*calls_);
  }

  std::optional<std::filesystem::path> roaming_app_data() override {
    return as_path(calls_->known_folder(win32::KnownFolder::roaming_app_data));
  }
  std::optional<std::filesystem::path> local_app_data() override {
    return as_path(calls_->known_folder(win32::KnownFolder::local_app_data));
  }

  Status attach_behind_icons(NativeWindow window, const MonitorRect& rect) override {
    return win32::attach_behind_icons(*calls_, window, rect);
  }

  Result<bool> is_autostart_enabled() override {
    return win32::is_autostart_enabled(*calls_, run_value_name_);
  }
  Status enable_autostart() override {
    const auto executable = calls_->module_file_name();
    // An empty module path is taken as GetModuleFileNameW failing; it is reported with the
    // thread's last error before the Run value is touched.
    if (executable.empty()) return fail("GetModuleFileNameW: " + calls_->last_error_text());
    return win32::enable_autostart(*calls_, run_value_name_, executable);
  }
  Status disable_autostart() override { return win32::disable_autostart(*calls_, run_value_name_); }

  Status open_url(std::string_view url) override {
    if (!calls_->shell_open(utf16_from_utf8(url)))
      return fail("ShellExecuteW: " + calls_->last_error_text());
    return Done{};
  }

  // Always true here: starting an installer needs nothing beyond create_process.
  bool can_start_installers() override { return true; }
  Status start_installer(const std::filesystem::path& installer,
                         const std::vector<std::string>& args) override {
    std::u16string program = installer.u16string();
    std::vector<std::u16string> line;
    if (is_msi_package(installer)) {
      // A package is not a program: Windows Installer runs it, by its full path in the system
      // folder, so no msiexec.exe elsewhere (the download folder, the working folder, PATH) can
      // run in its place.
      auto system = calls_->known_folder(win32::KnownFolder::system);
      if (!system || system->empty())
        return fail("the system folder is unknown: msiexec.exe not started");
      // Adds a separator only when the folder lacks one, so the joined path never gets a doubled
      // backslash.
      if (system->back() != u'\\') *system += u'\\';
      program = *system + u"msiexec.exe";
      line.push_back(program);
      line.push_back(u"/i");
    }
    // The words end up as [msiexec path, "/i", package, args...] for a package and as [installer,
    // args...] otherwise, so the first word is always the program that actually runs.
    line.push_back(installer.u16string());
    for (const auto& arg : args) line.push_back(utf16_from_utf8(arg));
    // `program` goes in as the application name, so the first word of the line does not choose
    // what runs; the refusal names the installer, not msiexec.exe.
    if (!calls_->create_process(program, win32::command_line(line))) {
      return fail(utf8_lossy(installer.u16string()) + ": " + calls_->last_error_text());
    }
    return Done{};
  }

 private:
  std::unique_ptr<win32::Calls> calls_;
  std::u16string run_value_name_;
};

}  // namespace

std::unique_ptr<Platform> make_windows_platform(std::unique_ptr<win32::Calls> calls,
                                                std::string product_name) {
  return std::make_unique<WindowsPlatform>(std::move(calls), std::move(product_name));
}

}  // namespace vantello
