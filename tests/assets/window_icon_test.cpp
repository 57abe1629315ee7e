#include "assets/default_window_icon.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

TEST(DefaultWindowIcon, IsTheMarkOnATransparentCornerAtOneHundredTwentyEightPixels) {
  auto icon = default_window_icon();
  ASSERT_TRUE(icon) << "the build found no icons/128x128.png";
  ASSERT_EQ(icon->width, 128u);
  ASSERT_EQ(icon->height, 128u);
  ASSERT_EQ(icon->pixels.size(), 128u * 128u * 4u);
  auto pixel = [&](unsigned x, unsigned y) { return &icon->pixels[(y * icon->width + x) * 4]; };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "rounded corner must be transparent";
  // The centre dot's light core, #fff6e6, opaque: red and green high, in that order.
  const auto* centre = pixel(64, 64);
  EXPECT_GT(centre[0], 230);
  EXPECT_GT(centre[1], 200);
  EXPECT_GT(centre[0], centre[2]);
  EXPECT_EQ(centre[3], 255);
  // The dark square between bars: blue above red, opaque.
  const auto* square = pixel(20, 20);
  EXPECT_LT(square[0], 40);
  EXPECT_GE(square[2], square[0]);
  EXPECT_EQ(square[3], 255);
}

}  // namespace
}  // namespace vantello
