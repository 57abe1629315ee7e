#include "platform/windows/desktop_attachment.hpp"

namespace vantello::win32 {

namespace {

// Progman answers this undocumented message by spawning the WorkerW that sits behind the icons.
constexpr std::uint32_t spawn_workerw_message = 0x052C;
constexpr std::uint32_t smto_normal = 0;
constexpr std::uint32_t message_timeout_ms = 1000;
constexpr int sm_xvirtualscreen = 76;
constexpr int sm_yvirtualscreen = 77;
constexpr std::uint32_t swp_nozorder_noactivate_showwindow = 0x0054;

}  // namespace

bool find_workerw(Calls& calls, Handle candidate, Handle& slot) {
  if (calls.find_window_ex(candidate, 0, u"SHELLDLL_DefView") != 0) {
    const Handle next = calls.find_window_ex(0, candidate, u"WorkerW");
    if (next != 0) slot = next;
  }
  return true;
}

Status attach_behind_icons(Calls& calls, Handle window, const MonitorRect& rect) {
  const Handle progman = calls.find_window(u"Progman");
  if (progman == 0) return fail("Progman: " + calls.last_error_text());

  // Unanswered or timed out, these change nothing we rely on: the fallbacks below still apply.
  std::uintptr_t ignored = 0;
  (void)calls.send_message_timeout(progman, spawn_workerw_message, 0x0D, 1, smto_normal,
                                   message_timeout_ms, &ignored);
  (void)calls.send_message_timeout(progman, spawn_workerw_message, 0, 0, smto_normal,
                                   message_timeout_ms, &ignored);

  Handle workerw = 0;
  (void)calls.enum_windows(
      [&](Handle candidate) { return find_workerw(calls, candidate, workerw); });
  if (workerw == 0) workerw = calls.find_window_ex(progman, 0, u"WorkerW");
  const Handle parent = workerw != 0 ? workerw : progman;

  if (calls.set_parent(window, parent) == 0) return fail("SetParent: " + calls.last_error_text());

  // Children of the desktop layer are placed relative to the virtual screen's top-left corner.
  const int origin_x = calls.get_system_metrics(sm_xvirtualscreen);
  const int origin_y = calls.get_system_metrics(sm_yvirtualscreen);
  if (!calls.set_window_pos(window, 0, rect.left - origin_x, rect.top - origin_y,
                            static_cast<int>(rect.width), static_cast<int>(rect.height),
                            swp_nozorder_noactivate_showwindow)) {
    return fail("SetWindowPos: " + calls.last_error_text());
  }
  return Done{};
}

}  // namespace vantello::win32
