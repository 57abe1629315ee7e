/*
 * Tests is_on_battery and is_fullscreen_foreground against FakeWin32, building each case from a
 * fresh fake. covering_window builds the baseline that counts as full screen: a foreground window
 * whose rectangle equals its monitor's. Each case then changes one input, such as the notification
 * state, the class name or its reported length, the window rectangle, or a failed query. The
 * checks also pin the arguments passed: a 64-character class buffer, monitor flags 2 and a monitor
 * info size of 40.
 */
#include "platform/windows/foreground.hpp"

#include <gtest/gtest.h>

#include "fake_win32.hpp"

namespace vantello::win32 {
namespace {

using testing::FakeWin32;

// One 1920x1080 monitor at the origin. covering_window uses it as both the monitor rectangle and
// the window rectangle.
constexpr Rect monitor{0, 0, 1920, 1080};

// A foreground application window that exactly covers its monitor.
FakeWin32 covering_window() {
  FakeWin32 calls;
  calls.foreground = 0x500;
  calls.foreground_class = u"GameWindow";
  calls.window_rect = monitor;
  calls.monitor_rect = monitor;
  return calls;
}

// ac_line 0 is the only value that answers true. The values 1 and 255, and a failed power query,
// all answer false.
TEST(IsOnBattery, OnlyAnOfflineLineCounts) {
  struct Case {
    std::optional<std::uint8_t> ac_line;  // nothing: the call fails
    bool on_battery;
  } cases[] = {{0, true}, {1, false}, {255, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    FakeWin32 calls;
    // Leaving power empty makes get_system_power_status fail; the failure message then prints 99.
    if (c.ac_line) calls.power = PowerStatus{*c.ac_line, 0, 0, 0, 0, 0};
    EXPECT_EQ(is_on_battery(calls), c.on_battery) << int(c.ac_line.value_or(99));
  }
}

// States 2, 3 and 4 make a small window full screen on their own. States 0, 1 and 5 leave the
// answer to the geometry, which says no here. A negative result discards the state, even state 3.
TEST(IsFullscreenForeground, NotificationStatesDecideFirst) {
  struct Case {
    long result;
    int state;
    bool fullscreen;
  } cases[] = {
      {0, 2, true},  {0, 3, true},
      {0, 4, true},  // busy, exclusive full screen, presentation
      {0, 1, false}, {0, 5, false},
      {0, 0, false}, {-2147467259, 3, false},  // a failed query is not believed
  };
  for (const auto& c : cases) {
    FakeWin32 calls;
    calls.notification_result = c.result;
    calls.notification_state = c.state;
    calls.foreground = 0x500;
    calls.foreground_class = u"GameWindow";
    calls.window_rect = Rect{100, 100, 300, 300};  // small: only the state can make it full screen
    calls.monitor_rect = monitor;
    EXPECT_EQ(is_fullscreen_foreground(calls), c.fullscreen) << c.result << " state " << c.state;
  }
}

// Progman, WorkerW and Shell_TrayWnd are rejected even though the window covers the monitor.
// Matching is exact and case-sensitive, so a lowercase name, a longer name or an empty name still
// counts as full screen.
TEST(IsFullscreenForeground, DesktopAndTaskbarNeverCount) {
  struct Case {
    std::u16string class_name;
    bool fullscreen;
  } cases[] = {
      {u"Progman", false}, {u"WorkerW", false}, {u"Shell_TrayWnd", false}, {u"workerw", true},
      {u"WorkerW2", true}, {u"", true},         {u"Progman\xD800", true},  // a stray surrogate
                                                                           // becomes U+FFFD, so no
                                                                           // longer the desktop
  };
  for (const auto& c : cases) {
    auto calls = covering_window();
    calls.foreground_class = c.class_name;
    EXPECT_EQ(is_fullscreen_foreground(calls), c.fullscreen) << c.class_name.size();
    // The class name is read once, with a 64-character buffer.
    EXPECT_EQ(calls.class_name_lengths_asked, std::vector<int>{64});
  }
}

// The name is cut to the length get_class_name returns, not to the characters it copied. Example:
// 7 gives exactly Progman, which is rejected, while 6 gives Progma, which counts as full screen.
TEST(IsFullscreenForeground, ClassNameLengthComesFromTheCall) {
  struct Case {
    int returned;
    bool fullscreen;
  } cases[] = {
      {7, false},   // "Progman" exactly
      {6, true},    // "Progma"
      {0, true},    // a failed call reads as an empty name
      {-1, true},   // so does a negative count
      {500, true},  // never past the buffer
  };
  for (const auto& c : cases) {
    auto calls = covering_window();
    calls.foreground_class = u"Progman";
    calls.class_name_return = c.returned;
    EXPECT_EQ(is_fullscreen_foreground(calls), c.fullscreen) << c.returned;
  }
}

// The window must reach or pass every monitor edge. Each failing case moves exactly one edge
// inward by one pixel.
TEST(IsFullscreenForeground, WindowMustCoverItsWholeMonitor) {
  struct Case {
    const char* name;
    Rect window;
    bool fullscreen;
  } cases[] = {
      {"exactly the monitor", {0, 0, 1920, 1080}, true},
      {"larger on every side", {-8, -8, 1928, 1088}, true},
      {"one pixel short on the left", {1, 0, 1920, 1080}, false},
      {"one pixel short on the top", {0, 1, 1920, 1080}, false},
      {"one pixel short on the right", {0, 0, 1919, 1080}, false},
      {"one pixel short at the bottom", {0, 0, 1920, 1079}, false},
  };
  for (const auto& c : cases) {
    auto calls = covering_window();
    calls.window_rect = c.window;
    EXPECT_EQ(is_fullscreen_foreground(calls), c.fullscreen) << c.name;
    // Each check asks for the monitor once with flags 2, and passes one info structure of size 40.
    EXPECT_EQ(calls.monitor_flags_asked, std::vector<std::uint32_t>{2});
    EXPECT_EQ(calls.monitor_info_sizes, std::vector<std::uint32_t>{40});
  }
}

// Each block removes one answer from an otherwise full-screen setup, so each false comes from that
// failure alone.
TEST(IsFullscreenForeground, FailedQueriesAnswerNo) {
  {
    auto calls = covering_window();
    calls.foreground = 0;
    EXPECT_FALSE(is_fullscreen_foreground(calls)) << "no foreground window";
  }
  {
    auto calls = covering_window();
    calls.window_rect.reset();
    EXPECT_FALSE(is_fullscreen_foreground(calls)) << "no window rectangle";
  }
  {
    auto calls = covering_window();
    calls.monitor_rect.reset();
    EXPECT_FALSE(is_fullscreen_foreground(calls)) << "no monitor information";
  }
}

}  // namespace
}  // namespace vantello::win32
