#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "platform/gfx/compositor.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

using Compositor = PlatformTest;

// A coverage mask (as glyphs are drawn) under each blend mode: every pixel is
// the colour at its coverage, blended like an image pixel of that alpha.
TEST_F(Compositor, FillThroughACoverageMask) {
  ASSERT_EQ(DxSetGraphMode(16, 8, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const uint8_t cover[4] = {0, 64, 128, 255};
  uint32_t bits[1];
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 4, 1, bits, 4);
  std::memcpy(bits, cover, 4);
  const uint32_t colour = 0xFFC86432u, dst = 0x64C81E;
  const struct {
    int mode, param;
  } modes[] = {{0, 255}, {1, 128}, {2, 255}, {2, 50}, {3, 255}, {10, 200}, {11, 255}, {11, 100}};
  for (const auto& m : modes) {
    DxSetDrawBlendMode(0, 255);
    DxDrawBox(0, 0, 16, 8, dst, 1);
    DxSetDrawBlendMode(m.mode, m.param);
    // Placed half outside the left edge: only the last two mask pixels land.
    platform::FillSolidThroughMask(platform::CurrentTarget(), -2, 3, mask, colour);
    platform::FillSolidThroughMask(platform::CurrentTarget(), 4, 3, mask, colour);
    for (int i = 0; i < 4; ++i) {
      for (int shift : {16, 8, 0}) {
        const int s = static_cast<int>(std::lround(((colour >> shift) & 0xFF) * cover[i] / 255.0));
        const int want = ExpectedBlend(m.mode, m.param, s, cover[i], (dst >> shift) & 0xFF);
        EXPECT_NEAR(static_cast<int>((BackPixel(4 + i, 3) >> shift) & 0xFF), want, 1)
            << "mode " << m.mode << "/" << m.param << " coverage " << int{cover[i]} << " shift " << shift;
        if (i >= 2) {
          EXPECT_EQ(BackPixel(i - 2, 3), BackPixel(4 + i, 3)) << "clipped copy";
        }
      }
    }
    EXPECT_EQ(BackPixel(8, 3), dst);
    EXPECT_EQ(BackPixel(5, 2), dst);
  }
  pixman_image_unref(mask);
}

}  // namespace
}  // namespace narv::test
