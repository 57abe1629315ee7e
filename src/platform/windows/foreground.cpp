/*
 * Answers the watcher's two questions through Calls. Battery comes from the AC line status. Full
 * screen is decided by the notification state first, then by comparing the foreground window's
 * rectangle with its monitor's.
 */
#include "platform/windows/foreground.hpp"

#include <algorithm>
#include <array>

#include "platform/windows/utf16.hpp"

namespace vantello::win32 {

namespace {

constexpr int quns_busy = 2;
constexpr int quns_running_d3d_full_screen = 3;
constexpr int quns_presentation_mode = 4;
constexpr std::uint32_t monitor_defaulttonearest = 2;
constexpr std::uint32_t monitorinfo_size = 40;
constexpr int class_name_units = 64;

bool is_desktop_or_taskbar(const std::string& class_name) {
  return class_name == "Progman" || class_name == "WorkerW" || class_name == "Shell_TrayWnd";
}

}  // namespace

bool is_on_battery(Calls& calls) {
  PowerStatus status{};
  if (!calls.get_system_power_status(&status)) return false;
  return status.ac_line_status == 0;
}

bool is_fullscreen_foreground(Calls& calls) {
  int state = 0;
  // A successful query, with a non-negative result, that reports one of the three named states is
  // enough on its own.
  if (calls.query_user_notification_state(&state) >= 0 &&
      (state == quns_busy || state == quns_running_d3d_full_screen ||
       state == quns_presentation_mode)) {
    return true;
  }

  const Handle window = calls.get_foreground_window();
  if (window == 0) return false;

  std::array<char16_t, class_name_units> buffer{};
  // The clamp keeps the view inside the buffer even if the call reports failure or an out-of-range
  // count.
  const int copied = std::clamp(calls.get_class_name(window, buffer.data(), class_name_units), 0,
                                class_name_units);
  // The desktop and taskbar windows span the monitor themselves and would otherwise read as full
  // screen.
  if (is_desktop_or_taskbar(utf8_lossy(std::u16string_view(buffer.data(), copied)))) return false;

  Rect area;
  if (!calls.get_window_rect(window, &area)) return false;

  MonitorInfo info;
  info.cb_size = monitorinfo_size;
  // The nearest-monitor flag still yields a monitor for a window that lies off every screen.
  const Handle monitor = calls.monitor_from_window(window, monitor_defaulttonearest);
  if (!calls.get_monitor_info(monitor, &info)) return false;

  const Rect& screen = info.monitor;
  // Edges are included, so a window exactly the monitor's size counts as covering it.
  return area.left <= screen.left && area.top <= screen.top && area.right >= screen.right &&
         area.bottom >= screen.bottom;
}

}  // namespace vantello::win32
