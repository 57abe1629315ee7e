/*
 * Tells whether the active X11 window fills its screen, over a display connection of its own
 * opened once and used behind a mutex. The active window comes from the root's _NET_ACTIVE_WINDOW;
 * desktop and dock windows never count, a window marked fullscreen by the manager always does, and
 * any other counts when its root geometry covers its monitor, as covers_its_monitor judges against
 * the RandR monitor list.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <mutex>
#include <vector>

#include "platform/linux/monitor_coverage.hpp"
#include "platform/linux/x11_desktop.hpp"

namespace vantello {

namespace {

// One connection of our own for the watcher: GDK's connection belongs to the main thread, and
// errors on a connection GDK did not open are ignored by GDK's error handler.
struct ForegroundConnection {
  // Guards both fields below and every use of the display; only x11_fullscreen_foreground touches
  // them, holding it.
  std::mutex lock;
  Display* display = nullptr;
  // Set on the first call whether or not the display opened, so a failed open is not retried and
  // every later call returns false.
  bool tried = false;
};

ForegroundConnection& connection() {
  // Created on first use and never destroyed; the function-local static makes that creation
  // thread-safe.
  static ForegroundConnection* shared = new ForegroundConnection;
  return *shared;
}

std::vector<unsigned long> read_atoms(Display* display, Window window, Atom property, Atom type) {
  std::vector<unsigned long> values;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Reads up to 1024 32-bit items without deleting the property; a failed read, another type or
  // another format gives an empty list.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type,
                         &actual_format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    if (actual_type == type && actual_format == 32) {
      // Xlib returns format-32 data as an array of C longs, even where long is 64 bits, hence
      // unsigned long rather than a 32-bit type.
      auto* longs = reinterpret_cast<unsigned long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

bool contains(const std::vector<unsigned long>& values, Atom atom) {
  for (auto v : values) {
    if (v == atom) return true;
  }
  return false;
}

std::vector<MonitorRect> monitors_of(Display* display, Window root) {
  std::vector<MonitorRect> rects;
  int count = 0;
  // True asks for active monitors only; a failed call gives an empty list.
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  if (monitors == nullptr) return rects;
  for (int i = 0; i < count; ++i) {
    rects.push_back({monitors[i].x, monitors[i].y, static_cast<std::uint32_t>(monitors[i].width),
                     static_cast<std::uint32_t>(monitors[i].height)});
  }
  XRRFreeMonitors(monitors);
  return rects;
}

bool fullscreen_foreground(Display* display) {
  const Window root = DefaultRootWindow(display);
  const auto active =
      read_atoms(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW);
  // No active window, or window 0 (None), counts as not fullscreen.
  if (active.empty() || active.front() == 0) return false;
  const Window window = active.front();

  const auto types =
      read_atoms(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM);
  if (contains(types, XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False)) ||
      contains(types, XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False))) {
    return false;
  }
  const auto states =
      read_atoms(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM);
  if (contains(states, XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False))) return true;

  // Geometry test for windows that fill the screen without the fullscreen state; the origin is
  // translated to root coordinates because a window's own position is relative to its parent.
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  int x = 0, y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) return false;
  const MonitorRect rect{x, y, static_cast<std::uint32_t>(attributes.width),
                         static_cast<std::uint32_t>(attributes.height)};
  return covers_its_monitor(rect, monitors_of(display, root));
}

}  // namespace

bool x11_fullscreen_foreground() {
  auto& shared = connection();
  std::lock_guard guard(shared.lock);
  if (!shared.tried) {
    shared.tried = true;
    shared.display = XOpenDisplay(nullptr);
  }
  if (shared.display == nullptr) return false;
  const bool result = fullscreen_foreground(shared.display);
  // Waits until the server has handled every request and discards queued events, so none pile up
  // on a connection whose events are never read.
  XSync(shared.display, True);
  return result;
}

}  // namespace vantello
