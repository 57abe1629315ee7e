/*
 * Tests default_window_icon, which loads icon resource 32512 at the large icon size, reads its
 * colour and mask bitmaps through get_dib_bits, and returns RGBA pixels. icon_of_size scripts a
 * square icon whose colour pixels carry alpha 200, with an all-zero mask. Each case then changes
 * the metrics, the bitmap bytes or one failing call. expect_released checks which bitmaps were
 * deleted and that the loaded icon was destroyed.
 */
#include "platform/windows/window_icon.hpp"

#include <gtest/gtest.h>

#include <array>

#include "fake_win32.hpp"

namespace vantello::win32 {
namespace {

using testing::FakeWin32;

constexpr Handle color = 0xB1;
constexpr Handle mask = 0xB2;

// A bitmap of `count` pixels, each given as blue, green, red, alpha.
std::vector<std::uint8_t> pixels(std::size_t count, std::array<std::uint8_t, 4> bgra) {
  std::vector<std::uint8_t> out(count * 4);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = bgra[i % 4];
  return out;
}

FakeWin32 icon_of_size(int side) {
  FakeWin32 calls;
  // Metrics 11 and 12 both answer side, and the cases below expect the loaded size to follow them.
  calls.metrics = {{11, side}, {12, side}};
  const auto count = std::size_t(side) * side;
  calls.bitmap_pixels[color] = pixels(count, {10, 20, 30, 200});
  calls.bitmap_pixels[mask] = pixels(count, {0, 0, 0, 0});
  return calls;
}

void expect_released(const FakeWin32& calls, std::vector<Handle> bitmaps) {
  EXPECT_EQ(calls.deleted_objects, bitmaps);
  EXPECT_EQ(calls.destroyed_icons, std::vector<Handle>{calls.icon});
}

TEST(DefaultWindowIcon, LoadsResource32512AtTheLargeIconSize) {
  struct Case {
    int metric;
    int side;
  } cases[] = {{48, 48}, {0, 32}, {-5, 32}, {1, 1}};
  for (const auto& c : cases) {
    auto calls = icon_of_size(c.side);
    // Overrides only the metrics and keeps bitmaps sized for the expected side, so only the chosen
    // size is under test.
    calls.metrics = {{11, c.metric}, {12, c.metric}};
    auto icon = default_window_icon(calls);
    ASSERT_TRUE(icon.ok()) << icon.error();
    EXPECT_EQ(calls.icon_ids_asked, std::vector<std::uint16_t>{32512});
    EXPECT_EQ(calls.icon_sizes_asked, (std::vector<std::pair<int, int>>{{c.side, c.side}}));
    EXPECT_EQ(icon->width, std::uint32_t(c.side));
    EXPECT_EQ(icon->height, std::uint32_t(c.side));
    ASSERT_EQ(icon->pixels.size(), std::size_t(c.side) * c.side * 4);
    // Blue and red trade places; the icon's own alpha stays.
    EXPECT_EQ(std::vector<std::uint8_t>(icon->pixels.begin(), icon->pixels.begin() + 4),
              (std::vector<std::uint8_t>{30, 20, 10, 200}));
    expect_released(calls, {color, mask});
  }
}

// When every colour alpha is 0, alpha comes from the mask: a zero first byte gives 255 and any
// nonzero first byte gives 0. The second pixel's 255 and the third pixel's 1 both show this.
TEST(DefaultWindowIcon, TakesTransparencyFromTheMaskWhenTheColoursHaveNoAlpha) {
  auto calls = icon_of_size(2);
  calls.bitmap_pixels[color] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  // Mask: clear (opaque), set (transparent), set, clear; only the first byte of a pixel counts.
  calls.bitmap_pixels[mask] = {0, 255, 255, 255, 255, 0, 0, 0, 1, 0, 0, 0, 0, 9, 9, 9};
  auto icon = default_window_icon(calls);
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ(icon->pixels,
            (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 255}));
}

// A single nonzero alpha, here the third pixel's 1, keeps the colour bitmap's alpha for every
// pixel, zeros included.
TEST(DefaultWindowIcon, OneAlphaAboveZeroLeavesTheMaskUnread) {
  auto calls = icon_of_size(2);
  calls.bitmap_pixels[color] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 1, 10, 11, 12, 0};
  calls.bitmap_pixels[mask] = pixels(4, {0, 0, 0, 0});
  auto icon = default_window_icon(calls);
  ASSERT_TRUE(icon.ok());
  EXPECT_EQ(icon->pixels,
            (std::vector<std::uint8_t>{3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 1, 12, 11, 10, 0}));
}

TEST(DefaultWindowIcon, FailuresGiveNoIconAndReleaseWhatWasTaken) {
  {
    auto calls = icon_of_size(32);
    // A zero colour handle fails with a message, and only the mask is deleted.
    calls.icon_bitmaps.color = 0;
    auto icon = default_window_icon(calls);
    ASSERT_FALSE(icon.ok());
    EXPECT_EQ(icon.error(), "monochrome icons are not supported");
    expect_released(calls, {mask});
  }
  {
    auto calls = icon_of_size(32);
    // Reporting 31 lines for a 32-line bitmap counts as failure, and both bitmaps are still
    // released.
    calls.dib_lines_return = 31;
    EXPECT_FALSE(default_window_icon(calls).ok()) << "short read";
    expect_released(calls, {color, mask});
  }
  {
    auto calls = icon_of_size(32);
    // Without icon info no bitmaps were handed out, so nothing is deleted, but the loaded icon is
    // still destroyed.
    calls.icon_info_succeeds = false;
    EXPECT_FALSE(default_window_icon(calls).ok()) << "no icon information";
    expect_released(calls, {});
  }
  {
    auto calls = icon_of_size(32);
    // A null icon leaves nothing to destroy.
    calls.icon = 0;
    EXPECT_FALSE(default_window_icon(calls).ok()) << "no icon resource";
    EXPECT_TRUE(calls.destroyed_icons.empty());
  }
  {
    auto calls = icon_of_size(32);
    // A null module stops the call before any icon is loaded.
    calls.module = 0;
    EXPECT_FALSE(default_window_icon(calls).ok()) << "no module";
    EXPECT_TRUE(calls.icon_ids_asked.empty());
  }
}

}  // namespace
}  // namespace vantello::win32
