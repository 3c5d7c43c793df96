// The light of an image draw under the alpha blend: one draw gives what a
// draw under the brightness followed by an additive draw of the light
// gives, whichever path the draw takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

using DrawLightTest = PlatformTest;

constexpr int kW = 37, kH = 5;  // not a whole number of registers

// Premultiplied pixels of every alpha from opaque to clear, and colours
// that reach the channels' ends.
int SourceImage(bool alpha) {
  const int img = MakeImage(kW, kH, 0, alpha);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = alpha ? (y == 0 ? 255u : (x * 37u + y * 91u) % 256u) : 255u;
      const uint32_t r = (x * 53u + 40u) % 256u * a / 255, g = (y * 71u + x * 3u) % 256u * a / 255,
                     b = (255u - x * 7u) % 256u * a / 255;
      SetImagePixel(img, x, y, a << 24 | r << 16 | g << 8 | b);
    }
  }
  return img;
}

// A target of varied colours in two copies: the left for the draw with
// light, the right for the two draws it stands for.
void PaintTargets() {
  for (int y = 0; y < kH * 2; ++y) {
    for (int x = 0; x < 2 * kW + 8; ++x) {
      const int u = x % (kW + 8);
      const unsigned c = DxGetColor((u * 29) % 256, (y * 61 + u) % 256, (u * y * 13) % 256);
      DxDrawBox(x, y, x + 1, y + 1, c, 1);
    }
  }
}

struct Case {
  const char* what;
  bool alpha;
  int param;
  int bright[3], light[3];
  bool stretched;
};

int Channel(uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); }

TEST_F(DrawLightTest, OneDrawWithLightMatchesTheTwoDrawsItStandsFor) {
  ASSERT_EQ(DxSetGraphMode(2 * kW + 8, 2 * kH, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const Case cases[] = {
      {"white flash", true, 255, {255, 255, 255}, {255, 255, 255}, false},
      {"red tone", true, 255, {255, 102, 102}, {51, 0, 0}, false},
      {"half transparent", true, 128, {255, 200, 60}, {200, 0, 90}, false},
      {"opaque image", false, 200, {255, 255, 120}, {30, 255, 0}, false},
      {"stretched: two passes", true, 255, {255, 140, 255}, {90, 0, 40}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int img = SourceImage(c.alpha);
    PaintTargets();
    const auto draw = [&](int x) {
      if (c.stretched) return DxDrawImageStretched(x, 0, x + kW, kH * 2, img, 1);
      return DxDrawImage(x, 0, img, 1);
    };
    DxSetDrawBlendMode(1, c.param);
    DxSetDrawBright(c.bright[0], c.bright[1], c.bright[2]);
    DxSetDrawLight(c.light[0], c.light[1], c.light[2]);
    ASSERT_EQ(draw(0), 0);
    DxSetDrawLight(0, 0, 0);
    ASSERT_EQ(draw(kW + 8), 0);
    DxSetDrawBright(c.light[0], c.light[1], c.light[2]);
    DxSetDrawBlendMode(2, c.param);
    ASSERT_EQ(draw(kW + 8), 0);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    int worst = 0;
    for (int y = 0; y < (c.stretched ? 2 * kH : kH); ++y) {
      for (int x = 0; x < kW; ++x) {
        const uint32_t one = BackPixel(x, y), two = BackPixel(kW + 8 + x, y);
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(one, shift) - Channel(two, shift)));
      }
    }
    // The two draws round twice where the one draw rounds once.
    EXPECT_LE(worst, c.stretched ? 0 : 2);
    DxDeleteHandle(img);
  }
}

TEST_F(DrawLightTest, LightIsLeftOutOfOtherBlendModes) {
  ASSERT_EQ(DxSetGraphMode(2 * kW + 8, 2 * kH, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int img = SourceImage(true);
  PaintTargets();
  DxSetDrawBlendMode(2, 255);
  DxSetDrawBright(100, 100, 100);
  DxSetDrawLight(255, 255, 255);
  DxDrawImage(0, 0, img, 1);
  DxSetDrawLight(0, 0, 0);
  DxDrawImage(kW + 8, 0, img, 1);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) EXPECT_EQ(BackPixel(x, y), BackPixel(kW + 8 + x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace narv::test
