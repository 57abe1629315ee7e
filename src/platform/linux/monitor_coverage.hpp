#pragma once
// Whether a window covers the monitor it is on: the geometric half of the full-screen test.

#include <vector>

#include "platform/platform.hpp"

namespace vantello {

// The window's monitor is the one it overlaps most, or the nearest one when it overlaps none. True
// when the window covers that monitor's full rectangle, edges included.
bool covers_its_monitor(const MonitorRect& window, const std::vector<MonitorRect>& monitors);

}  // namespace vantello
