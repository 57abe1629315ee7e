/*
 * Stands in for the platform by answering from the public fields a test sets and by recording each
 * request the program makes. Every method takes the one mutex, and the getters return copies, so a
 * test reads a snapshot while program threads may still be calling in.
 */
#include "fake_platform.hpp"

namespace vantello::fakes {

Status FakePlatform::attach_behind_icons(NativeWindow window, const MonitorRect& rect) {
  std::lock_guard lock(mutex_);
  // The attachment is recorded before the error check, so attempts that fail still show up in
  // attached().
  attached_.emplace_back(window, rect);
  if (attach_error) return fail(*attach_error);
  return Done{};
}

Result<bool> FakePlatform::is_autostart_enabled() {
  std::lock_guard lock(mutex_);
  if (autostart_unreadable) return fail("the login entry cannot be read");
  return autostart;
}

Status FakePlatform::enable_autostart() {
  std::lock_guard lock(mutex_);
  autostart_calls_.push_back("enable");
  if (autostart_unchangeable) return fail("the login entry cannot be written");
  autostart = true;
  return Done{};
}

Status FakePlatform::disable_autostart() {
  std::lock_guard lock(mutex_);
  autostart_calls_.push_back("disable");
  if (autostart_unchangeable) return fail("the login entry cannot be removed");
  autostart = false;
  return Done{};
}

Status FakePlatform::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  opened_urls_.emplace_back(url);
  if (open_url_error) return fail(*open_url_error);
  return Done{};
}

Status FakePlatform::start_installer(const std::filesystem::path& program,
                                     const std::vector<std::string>& args) {
  // The hook runs before the lock is taken. Because std::mutex cannot be locked twice by one
  // thread, this lets the hook call installer_starts() or other getters without deadlocking.
  if (on_installer_start) on_installer_start();
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // The error_code overload of exists reports false instead of throwing when the check itself
  // fails, so program_existed is false in that case.
  installer_starts_.push_back({program, args, std::filesystem::exists(program, ec)});
  if (installer_error) return fail(*installer_error);
  return Done{};
}

std::vector<FakePlatform::InstallerStart> FakePlatform::installer_starts() {
  std::lock_guard lock(mutex_);
  return installer_starts_;
}

std::vector<std::pair<NativeWindow, MonitorRect>> FakePlatform::attached() {
  std::lock_guard lock(mutex_);
  return attached_;
}

std::vector<std::string> FakePlatform::autostart_calls() {
  std::lock_guard lock(mutex_);
  return autostart_calls_;
}

std::vector<std::string> FakePlatform::opened_urls() {
  std::lock_guard lock(mutex_);
  return opened_urls_;
}

}  // namespace vantello::fakes
