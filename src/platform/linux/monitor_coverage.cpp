/*
 * Picks the monitor a window belongs to and checks that the window's rectangle contains it. Each
 * rectangle becomes 64-bit edges. Every monitor is scored first by overlap area and, while none
 * overlaps, by squared gap distance. The winning monitor's edges are then compared with the
 * window's.
 */
#include "platform/linux/monitor_coverage.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantello {

namespace {

struct Edges {
  std::int64_t left, top, right, bottom;
};

// Edges are 64-bit so that left plus an unsigned 32-bit width cannot wrap; right and bottom lie
// one past the last pixel, so left -1920 with width 1920 gives right 0.
Edges edges_of(const MonitorRect& r) {
  return {r.left, r.top, std::int64_t{r.left} + r.width, std::int64_t{r.top} + r.height};
}

std::int64_t overlap_area(const Edges& a, const Edges& b) {
  const auto w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const auto h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

std::int64_t distance_squared(const Edges& a, const Edges& b) {
  // Per axis the gap is zero when the ranges overlap, otherwise the space between them; a window
  // 100 px right of a monitor and level with it scores 100*100.
  const auto dx = std::max<std::int64_t>({0, b.left - a.right, a.left - b.right});
  const auto dy = std::max<std::int64_t>({0, b.top - a.bottom, a.top - b.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

bool covers_its_monitor(const MonitorRect& window, const std::vector<MonitorRect>& monitors) {
  if (monitors.empty()) return false;
  const Edges w = edges_of(window);
  const MonitorRect* best = nullptr;
  std::int64_t best_overlap = 0;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (const auto& monitor : monitors) {
    const Edges m = edges_of(monitor);
    const auto overlap = overlap_area(w, m);
    const auto distance = distance_squared(w, m);
    // The strict comparison keeps the earlier monitor on equal overlaps, and distance decides only
    // while no monitor seen so far overlaps the window.
    if (overlap > best_overlap || (best_overlap == 0 && overlap == 0 && distance < best_distance)) {
      best = &monitor;
      best_overlap = overlap;
      best_distance = distance;
    }
  }
  const Edges m = edges_of(*best);
  return w.left <= m.left && w.top <= m.top && w.right >= m.right && w.bottom >= m.bottom;
}

}  // namespace vantello
