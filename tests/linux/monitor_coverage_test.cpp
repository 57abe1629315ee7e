/*
 * Tests `covers_its_monitor`, which tells whether a window rectangle covers every pixel of at
 * least one monitor, given as x, y, width, height. The cases use two side-by-side 1920x1080
 * monitors and probe exact fits, one-pixel shortfalls, spans over both, no monitors and negative
 * coordinates.
 */
#include "platform/linux/monitor_coverage.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

TEST(MonitorCoverage, Cases) {
  const std::vector<MonitorRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  struct Case {
    const char* name;
    MonitorRect window;
    std::vector<MonitorRect> monitors;
    bool covers;
  };
  // "mostly on the second" runs from x 1900 to 1900+1940 = 3840, so it fully covers the second
  // monitor at 1920 to 3840.
  const Case cases[] = {
      {"exactly the first monitor", {0, 0, 1920, 1080}, two, true},
      {"exactly the second monitor", {1920, 0, 1920, 1080}, two, true},
      {"larger on every side", {-10, -10, 1940, 1100}, two, true},
      {"one pixel short on the right", {0, 0, 1919, 1080}, two, false},
      {"one pixel short at the bottom", {1920, 0, 1920, 1079}, two, false},
      {"shifted one pixel right", {1, 0, 1920, 1080}, two, false},
      {"small window", {100, 100, 800, 600}, two, false},
      {"spanning both monitors", {0, 0, 3840, 1080}, two, true},
      {"mostly on the second, covering it", {1900, 0, 1940, 1080}, two, true},
      {"far right of every monitor", {4000, 0, 100, 100}, two, false},
      {"no monitors", {0, 0, 1920, 1080}, {}, false},
      {"monitor left of the origin",
       {-1920, 0, 1920, 1080},
       {{-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
       true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(covers_its_monitor(c.window, c.monitors), c.covers) << c.name;
}

}  // namespace
}  // namespace vantello
