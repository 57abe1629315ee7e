/*
 * Tests attach_behind_icons against FakeWin32, a scripted window list that records the messages
 * sent, the parents set and the positions applied. The cases cover placement relative to the
 * virtual screen origin, the two messages sent to Progman, and which window becomes the parent in
 * each arrangement. They also cover how the first failing call ends the attachment with its error
 * text and stops all later calls.
 */
#include "platform/windows/desktop_attachment.hpp"

#include <gtest/gtest.h>

#include "fake_win32.hpp"

namespace vantello::win32 {
namespace {

using testing::FakeWin32;
using testing::FakeWindow;

// Distinct arbitrary handles. In the fake's window list, order stands for z-order, top first.
constexpr Handle wallpaper = 0x900;
constexpr Handle progman = 0x100;
constexpr Handle icon_view = 0x101;
constexpr Handle workerw_behind = 0x200;

// The shell's layout after the two messages: Progman holds the icon view, and the WorkerW behind
// the icons follows it in z-order.
FakeWin32 desktop_with_workerw() {
  FakeWin32 calls;
  calls.windows = {{wallpaper, u"VantelloWall", 0},
                   {progman, u"Progman", 0},
                   {icon_view, u"SHELLDLL_DefView", progman},
                   {workerw_behind, u"WorkerW", 0}};
  return calls;
}

TEST(AttachBehindIcons, PlacesEachMonitorRelativeToTheVirtualScreenOrigin) {
  // The primary at (0,0) and a second monitor to its left: the virtual screen starts at x -1920.
  struct Case {
    MonitorRect rect;
    int x, y;
  } cases[] = {{{0, 0, 1920, 1080}, 1920, 0}, {{-1920, 0, 1920, 1080}, 0, 0}};
  for (const auto& c : cases) {
    auto calls = desktop_with_workerw();
    // With the virtual screen origin at x -1920, y 0, each rect is shifted by minus the origin:
    // the monitor at x 0 lands at 1920 and the one at -1920 lands at 0.
    calls.metrics = {{76, -1920}, {77, 0}};
    ASSERT_TRUE(attach_behind_icons(calls, wallpaper, c.rect).ok());
    ASSERT_EQ(calls.parents_set.size(), 1u);
    EXPECT_EQ(calls.parents_set[0], std::make_pair(wallpaper, workerw_behind));
    ASSERT_EQ(calls.positions.size(), 1u);
    const auto& placed = calls.positions[0];
    EXPECT_EQ(placed.window, wallpaper);
    // insert_after and flags stay the same for every monitor; only x and y follow the monitor.
    EXPECT_EQ(placed.insert_after, 0u);
    EXPECT_EQ(placed.x, c.x);
    EXPECT_EQ(placed.y, c.y);
    EXPECT_EQ(placed.cx, 1920);
    EXPECT_EQ(placed.cy, 1080);
    EXPECT_EQ(placed.flags, 0x0054u);
  }
}

TEST(AttachBehindIcons, AsksProgmanForTheWorkerWTwiceWithTheTimeOut) {
  auto calls = desktop_with_workerw();
  ASSERT_TRUE(attach_behind_icons(calls, wallpaper, {0, 0, 800, 600}).ok());
  ASSERT_EQ(calls.sent.size(), 2u);
  const std::pair<std::uintptr_t, std::intptr_t> arguments[] = {{0x0D, 1}, {0, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls.sent[i].window, progman);
    EXPECT_EQ(calls.sent[i].message, 0x052Cu);
    EXPECT_EQ(calls.sent[i].wparam, arguments[i].first);
    EXPECT_EQ(calls.sent[i].lparam, arguments[i].second);
    EXPECT_EQ(calls.sent[i].flags, 0u);
    EXPECT_EQ(calls.sent[i].timeout_ms, 1000u);
  }
}

TEST(AttachBehindIcons, ChoosesTheParentFromWhatTheDesktopHolds) {
  // Read each window list top to bottom as z-order. A WorkerW counts when it is the next top-level
  // WorkerW after a window holding SHELLDLL_DefView, and a later such pair replaces an earlier
  // one. A holder with no WorkerW after it changes nothing. Without any pair, the parent is a
  // WorkerW child of Progman, and failing that, Progman.
  struct Case {
    const char* name;
    std::vector<FakeWindow> windows;
    Handle parent;
  } cases[] = {
      {"the WorkerW after the icon view's holder",
       {{progman, u"Progman", 0},
        {icon_view, u"SHELLDLL_DefView", progman},
        {0x200, u"WorkerW", 0}},
       0x200},
      {"a WorkerW above the icon view's holder does not count",
       {{0x200, u"WorkerW", 0},
        {progman, u"Progman", 0},
        {icon_view, u"SHELLDLL_DefView", progman}},
       progman},
      {"the last holder found wins",
       {{0x300, u"WorkerW", 0},
        {0x301, u"SHELLDLL_DefView", 0x300},
        {0x302, u"WorkerW", 0},
        {progman, u"Progman", 0},
        {icon_view, u"SHELLDLL_DefView", progman},
        {0x303, u"WorkerW", 0}},
       0x303},
      {"a holder with no WorkerW after it keeps the earlier find",
       {{0x300, u"WorkerW", 0},
        {0x301, u"SHELLDLL_DefView", 0x300},
        {0x302, u"WorkerW", 0},
        {progman, u"Progman", 0},
        {icon_view, u"SHELLDLL_DefView", progman}},
       0x302},
      {"no WorkerW anywhere: a WorkerW child of Progman",
       {{progman, u"Progman", 0}, {0x400, u"WorkerW", progman}},
       0x400},
      {"no WorkerW at all: Progman itself", {{progman, u"Progman", 0}}, progman},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWin32 calls;
    calls.windows = c.windows;
    ASSERT_TRUE(attach_behind_icons(calls, wallpaper, {0, 0, 800, 600}).ok());
    ASSERT_EQ(calls.parents_set.size(), 1u);
    EXPECT_EQ(calls.parents_set[0].second, c.parent);
  }
}

// Without Progman nothing is sent or placed. A refused SetParent comes after both messages and
// before any placement, and a refused SetWindowPos comes after its one call. Each error is the
// failing call's name, a colon and the fake's system text.
TEST(AttachBehindIcons, StopsAtTheFirstFailureWithItsText) {
  struct Case {
    const char* name;
    bool progman;
    bool parent_ok;
    bool position_ok;
    std::string error;
    std::size_t messages;
    std::size_t positions;
  } cases[] = {
      {"no Progman", false, true, true, "Progman: Access is denied.", 0, 0},
      {"SetParent refused", true, false, true, "SetParent: Access is denied.", 2, 0},
      {"SetWindowPos refused", true, true, false, "SetWindowPos: Access is denied.", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto calls = desktop_with_workerw();
    if (!c.progman) calls.windows = {{wallpaper, u"VantelloWall", 0}};
    calls.set_parent_succeeds = c.parent_ok;
    calls.set_window_pos_succeeds = c.position_ok;
    auto attached = attach_behind_icons(calls, wallpaper, {0, 0, 800, 600});
    ASSERT_FALSE(attached.ok());
    EXPECT_EQ(attached.error(), c.error);
    EXPECT_EQ(calls.sent.size(), c.messages);
    EXPECT_EQ(calls.positions.size(), c.positions);
  }
}

}  // namespace
}  // namespace vantello::win32
