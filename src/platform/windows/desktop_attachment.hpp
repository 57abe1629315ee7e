#pragma once
// Attaching a window to the desktop's window layer, between the wallpaper and the icons.

#include "base/result.hpp"
#include "platform/platform.hpp"
#include "platform/windows/win32_calls.hpp"

namespace vantello::win32 {

// Places `window` behind the desktop icons over `rect` (screen coordinates) and shows it.
Status attach_behind_icons(Calls& calls, Handle window, const MonitorRect& rect);

// Enumeration step: when `candidate` holds the icon view, the WorkerW that follows it in z-order
// goes into `slot`. Always asks for the next window, so the last find wins.
bool find_workerw(Calls& calls, Handle candidate, Handle& slot);

}  // namespace vantello::win32
