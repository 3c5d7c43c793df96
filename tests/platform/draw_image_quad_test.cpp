// The four-corner and tiled image draws.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

using DrawImageQuadTest = PlatformTest;

// A 4 x 4 image: the left half red, the right half blue, the bottom row
// green.
int HalvesImage() {
  const int img = MakeImage(4, 4, 0xFFFF0000u, true);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      SetImagePixel(img, x, y, y == 3 ? 0xFF00FF00u : x < 2 ? 0xFFFF0000u : 0xFF0000FFu);
    }
  }
  return img;
}

uint32_t Rgb(int x, int y) { return BackPixel(x, y) & 0xFFFFFF; }

// Corners that form an upright box draw what the stretched draw draws;
// a skewed quadrilateral keeps each source column on its own slanted
// line, split along the top-right to bottom-left diagonal without a seam.
TEST_F(DrawImageQuadTest, QuadMapsTheImageOntoItsCorners) {
  ASSERT_EQ(DxSetGraphMode(64, 32, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int img = HalvesImage();
  DxDrawImageStretched(0, 0, 16, 16, img, 1);
  ASSERT_EQ(DxDrawImageQuadF(32, 0, 48, 0, 48, 16, 32, 16, img, 1), 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Rgb(32 + x, y), Rgb(x, y)) << x << "," << y;
  }
  DxClearDrawScreen();
  // A parallelogram leaning right by one pixel per row.
  ASSERT_EQ(DxDrawImageQuadF(0, 0, 16, 0, 32, 16, 16, 16, img, 1), 0);
  for (int y = 0; y < 12; ++y) {
    EXPECT_EQ(Rgb(y + 1, y), 0xFF0000u) << y;
    EXPECT_EQ(Rgb(y + 14, y), 0x0000FFu) << y;
    EXPECT_EQ(Rgb(y + 16, y), 0u) << y;
    if (y > 0) {
      EXPECT_EQ(Rgb(y - 1, y), 0u) << y;
    }
    for (int x = y; x < y + 16; ++x) EXPECT_NE(Rgb(x, y), 0u) << "no seam at " << x << "," << y;
  }
  EXPECT_EQ(Rgb(20, 14), 0x00FF00u);
  EXPECT_EQ(DxDrawImageQuadF(0, 0, 1, 0, 1, 1, 0, 1, 999999, 1), -1);
}

// Copies repeat over the box from the given phase, scaled; a half turn
// about the box's centre mirrors the whole fill.
TEST_F(DrawImageQuadTest, TiledFillsTheBoxWithCopies) {
  ASSERT_EQ(DxSetGraphMode(64, 32, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int img = HalvesImage();
  // A copy starts at x 1 + 1 and every 4 pixels after.
  ASSERT_EQ(DxDrawImageTiled(1, 0, 13, 3, 1, 0, 1.0, 0.0, img, 1), 0);
  const uint32_t row[14] = {0, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000,
                            0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 0};
  for (int x = 0; x < 14; ++x) EXPECT_EQ(Rgb(x, 1), row[x]) << x;
  EXPECT_EQ(Rgb(5, 3), 0u) << "the box ends at row 3";

  DxClearDrawScreen();
  ASSERT_EQ(DxDrawImageTiled(0, 0, 16, 16, 0, 0, 2.0, 0.0, img, 1), 0);
  EXPECT_EQ(Rgb(3, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(4, 0), 0x0000FFu);
  EXPECT_EQ(Rgb(8, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(1, 7), 0x00FF00u) << "the bottom row, doubled";
  EXPECT_EQ(Rgb(1, 8), 0xFF0000u) << "the next copy below";

  DxClearDrawScreen();
  ASSERT_EQ(DxDrawImageTiled(32, 0, 40, 4, 0, 0, 1.0, 3.14159265358979, img, 1), 0);
  EXPECT_EQ(Rgb(39, 3), 0xFF0000u);
  EXPECT_EQ(Rgb(32, 3), 0x0000FFu);
  EXPECT_EQ(Rgb(35, 0), 0x00FF00u) << "the bottom row turned to the top";
}

}  // namespace
}  // namespace narv::test
