#pragma once
// Operating-system services the host core needs, behind one interface. Backends: platform/linux
// and platform/windows; tests use a fake that answers what each test sets.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/window_system.hpp"

namespace vantello {

// A monitor's full area in physical pixels, in screen coordinates.
struct MonitorRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Power and foreground. Any failure answers false.
  virtual bool is_on_battery() = 0;
  virtual bool is_fullscreen_foreground() = 0;

  // The user's preferred interface languages, most preferred first; undecodable names left out.
  virtual std::vector<std::string> preferred_ui_languages() = 0;

  // The user's roaming and local application-data folders (not yet joined with the identifier).
  virtual std::optional<std::filesystem::path> roaming_app_data() = 0;
  virtual std::optional<std::filesystem::path> local_app_data() = 0;

  // Places a built window behind the desktop icons over `rect`, then shows it.
  virtual Status attach_behind_icons(NativeWindow window, const MonitorRect& rect) = 0;

  // Launch at login: the entry starts this executable with the single argument "--autostart".
  virtual Result<bool> is_autostart_enabled() = 0;
  virtual Status enable_autostart() = 0;
  virtual Status disable_autostart() = 0;

  // Hands a web address to the user's default browser.
  virtual Status open_url(std::string_view url) = 0;

  // Whether this system can start update installers at all. Where it cannot, an offered update
  // ends at the check.
  virtual bool can_start_installers() = 0;
  // Starts a downloaded installer with its arguments, detached from this process.
  virtual Status start_installer(const std::filesystem::path& installer,
                                 const std::vector<std::string>& args) = 0;
};

}  // namespace vantello
