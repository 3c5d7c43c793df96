#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

using FilterTest = PlatformTest;

// Each filter on a flat image: the stored pixel afterwards (premultiplied
// for alpha images).
TEST_F(FilterTest, FlatImagesThroughEachFilter) {
  ASSERT_EQ(DxInit(), 0);
  struct Case {
    uint32_t before;
    bool alpha;
    int filter, a, b, c, d, e;
    uint32_t after;
    const char* what;
  };
  const Case cases[] = {
      {0xFF102030u, false, 6, 0, 0, 0, 0, 0, 0xFFEFDFCFu, "invert"},
      {0x80402010u, true, 6, 0, 0, 0, 0, 0, 0x80406070u, "invert keeps alpha, on straight colour"},
      {0xFF808080u, false, 7, 0, 255, 100, 0, 128, 0xFF404040u, "levels: output range halved"},
      {0xFF404040u, false, 7, 64, 192, 100, 0, 255, 0xFF000000u, "levels: below in-low is black"},
      {0xFFFF0000u, false, 5, 1, 120, 0, 0, 0, 0xFF00FF00u, "absolute hue 120"},
      {0xFFFF0000u, false, 5, 0, -120, 0, 0, 0, 0xFF0000FFu, "hue shift -120"},
      {0xFFFF0000u, false, 5, 0, 0, -100, 0, 0, 0xFFFFFFFFu, "no saturation: grey at full value"},
      {0xFF808080u, false, 5, 0, 0, 0, -100, 0, 0xFF000000u, "no brightness"},
      {0xFF336699u, false, 1, 8, 300, 0, 0, 0, 0xFF336699u, "a flat image stays flat under blur"},
  };
  for (const Case& k : cases) {
    const int img = MakeImage(8, 8, k.before, k.alpha);
    ASSERT_EQ(DxFilterImage(img, k.filter, k.a, k.b, k.c, k.d, k.e), 0) << k.what;
    EXPECT_EQ(ImagePixel(img, 3, 3), k.after) << k.what;
    DxDeleteHandle(img);
  }
}

TEST_F(FilterTest, BlurSpreadsADotAndBadArgumentsFail) {
  ASSERT_EQ(DxInit(), 0);
  const int img = MakeImage(16, 16, 0xFF000000u, false);
  SetImagePixel(img, 8, 8, 0xFFFFFFFFu);
  ASSERT_EQ(DxFilterImage(img, 1, 16, 200), 0);
  const uint32_t centre = ImagePixel(img, 8, 8) & 0xFF, near = ImagePixel(img, 9, 8) & 0xFF,
                 far = ImagePixel(img, 14, 8) & 0xFF;
  EXPECT_LT(centre, 255u);
  EXPECT_GT(centre, near);
  EXPECT_GT(near, far);
  EXPECT_EQ(ImagePixel(img, 9, 8), ImagePixel(img, 8, 9)) << "the same both ways";

  EXPECT_EQ(DxFilterImage(img, 1, 12, 100), -1) << "kernel width";
  EXPECT_EQ(DxFilterImage(img, 7, 100, 100, 100, 0, 255), -1) << "empty input range";
  EXPECT_EQ(DxFilterImage(img, 5, 2, 0, 0, 0), -1) << "hue mode";
  EXPECT_EQ(DxFilterImage(img, 9), -1);
  EXPECT_EQ(DxFilterImage(777, 6), -1);
}

// A blur too narrow to mix pixels only takes each pixel to straight colour
// and back, which must come out as the levels filter's identity does, for
// every alpha and colour, in the rows' paired pixels and in the odd one at
// the end of a row. A wide blur of a two-colour image sums its weights to
// one: each side far from the edge keeps its colour.
TEST_F(FilterTest, BlurKeepsWhatItDoesNotMixAndItsWeightsSumToOne) {
  ASSERT_EQ(DxInit(), 0);
  const int w = 257, h = 256;
  const int blur = MakeImage(w, h, 0, true), levels = MakeImage(w, h, 0, true);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t a = static_cast<uint32_t>(y), c = static_cast<uint32_t>(x % 256) * a / 255;
      const uint32_t p = a << 24 | c << 16 | (a - c) << 8 | c / 2;
      SetImagePixel(blur, x, y, p);
      SetImagePixel(levels, x, y, p);
    }
  }
  ASSERT_EQ(DxFilterImage(blur, 1, 8, 1), 0);
  ASSERT_EQ(DxFilterImage(levels, 7, 0, 255, 100, 0, 255), 0);
  int differing = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) differing += ImagePixel(blur, x, y) != ImagePixel(levels, x, y);
  }
  EXPECT_EQ(differing, 0);

  for (const bool alpha : {false, true}) {
    const int img = MakeImage(101, 9, alpha ? 0x80402010u : 0xFF402010u, alpha);
    for (int y = 0; y < 9; ++y) {
      for (int x = 50; x < 101; ++x) SetImagePixel(img, x, y, alpha ? 0x80101020u : 0xFF102040u);
    }
    ASSERT_EQ(DxFilterImage(img, 1, 32, 3360), 0);
    EXPECT_EQ(ImagePixel(img, 0, 4), alpha ? 0x80402010u : 0xFF402010u) << alpha;
    EXPECT_EQ(ImagePixel(img, 100, 4), alpha ? 0x80101020u : 0xFF102040u) << alpha;
    EXPECT_NE(ImagePixel(img, 49, 4), ImagePixel(img, 50, 4)) << "mixed near the border, the same on both sides";
    DxDeleteHandle(img);
  }
}

}  // namespace
}  // namespace narv::test
