/*
 * Checks image draws pixel by pixel: plain, stretched, partial, mirrored and turned ones, with
 * blending, brightness, clipping and sub-images. Two kinds of reference are used. Flat images are
 * compared with a blend formula, within one step per channel. Coded sheets, whose pixels carry
 * their own coordinates, show exactly which source pixel landed where, and ExpectMapping compares
 * the whole back buffer with a mapping written as a small function. The tests using it need a 40 x
 * 30 screen, set before DxInit, and a cleared back buffer before each draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

// Shift 24 gives the alpha, and 16, 8 and 0 give red, green and blue.
int Ch(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

using DrawImageTest = PlatformTest;

// Every blend mode, with and without brightness, for opaque images, alpha
// images and alpha images drawn opaque, through the plain path and the
// scaled path: each combination against the formula.
TEST_F(DrawImageTest, BlendModesAndBrightnessOnFlatImages) {
  ASSERT_EQ(DxSetGraphMode(64, 32, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  struct Source {
    // Colour channels are already multiplied by the alpha, so none may exceed it: 0x80604020 is
    // alpha 128 with red 96, green 64 and blue 32.
    uint32_t stored;  // premultiplied
    bool alpha;
    int trans;
    const char* what;
  };
  const Source sources[] = {
      {0xFFDC5AFAu, false, 1, "opaque image"},
      {0x80604020u, true, 1, "half-transparent image"},
      {0x80604020u, true, 0, "alpha image drawn opaque keeps its premultiplied colour"},
      {0x00000000u, true, 1, "fully transparent image"},
  };
  struct Mode {
    int mode, param;
  };
  const Mode modes[] = {{0, 255}, {0, 40}, {1, 255}, {1, 128}, {1, 0},  {2, 255}, {2, 100},
                        {3, 255}, {3, 64}, {4, 255}, {4, 10}, {10, 255}, {10, 128}, {11, 255}, {11, 128}};
  struct Bright {
    int r, g, b;
  };
  // The second entry treats each channel differently, so a factor applied to the wrong channel
  // shows up.
  const Bright brights[] = {{255, 255, 255}, {128, 255, 0}};
  const uint32_t dst = 0x64C81E;  // (100, 200, 30)

  for (const Source& src : sources) {
    const int img = MakeImage(4, 4, src.stored, src.alpha);
    ASSERT_GT(img, 0);
    for (const Mode& m : modes) {
      for (const Bright& br : brights) {
        for (int scaled = 0; scaled < 2; ++scaled) {
          // Mode and brightness apply to boxes as well, so both are made neutral before the
          // background is painted and set for the case only afterwards.
          DxSetDrawBlendMode(0, 255);
          DxSetDrawBright(255, 255, 255);
          DxDrawBox(0, 0, 64, 32, dst, 1);
          ASSERT_EQ(DxSetDrawBlendMode(m.mode, m.param), 0);
          DxSetDrawBright(br.r, br.g, br.b);
          if (scaled) {
            ASSERT_EQ(DxDrawImageStretched(8, 8, 20, 14, img, src.trans), 0);
          } else {
            ASSERT_EQ(DxDrawImage(8, 8, img, src.trans), 0);
          }
          // With trans 0 the stored alpha is ignored and the pixel counts as fully covering, while
          // its colour is still used as stored.
          const int a = src.trans ? Ch(src.stored, 24) : 255;
          const int bright[3] = {br.r, br.g, br.b};
          const int shifts[3] = {16, 8, 0};
          // (9, 9) lies inside both the plain 4 x 4 draw and the stretched 12 x 6 one, which start
          // at the same corner.
          const uint32_t got = BackPixel(9, 9);
          for (int c = 0; c < 3; ++c) {
            // Brightness scales the premultiplied colour and leaves the alpha alone: red 96 at
            // brightness 128 becomes 48.
            const int s = static_cast<int>(std::lround(Ch(src.stored, shifts[c]) * bright[c] / 255.0));
            const int want = ExpectedBlend(m.mode, m.param, s, a, Ch(dst, shifts[c]));
            EXPECT_NEAR(Ch(got, shifts[c]), want, 1)
                << src.what << ", mode " << m.mode << "/" << m.param << ", bright " << br.r << "," << br.g << ","
                << br.b << (scaled ? ", scaled" : "") << ", channel " << c;
          }
          EXPECT_EQ(BackPixel(7, 9), dst) << "left of the image";
          EXPECT_EQ(BackPixel(9, 7), dst) << "above the image";
          // The first column past the image: 8 + 4 for the plain draw, 20 for the stretched one.
          EXPECT_EQ(BackPixel(scaled ? 20 : 12, 9), dst) << "right of the image";
        }
      }
    }
  }
}

TEST_F(DrawImageTest, AlphaImageOntoATransparentScreenStaysPremultiplied) {
  ASSERT_EQ(DxInit(), 0);
  const int screen = DxCreateScreenImage(8, 8, 1);
  const int img = MakeImage(2, 2, 0x80402010u, true);
  ASSERT_EQ(DxSetDrawScreen(screen), 0);
  ASSERT_EQ(DxDrawImage(1, 1, img, 1), 0);
  // Over a fully transparent pixel nothing of the target is added, so the stored value must arrive
  // unchanged, alpha included.
  EXPECT_EQ(ImagePixel(screen, 1, 1), 0x80402010u);
  EXPECT_EQ(ImagePixel(screen, 0, 0), 0u);
  ASSERT_EQ(DxDrawImage(3, 3, img, 0), 0);
  EXPECT_EQ(ImagePixel(screen, 3, 3), 0xFF402010u) << "drawn opaque: alpha 255, colour as stored";
}

// A sheet whose every pixel tells where it came from.
int CodedSheet(int w, int h) {
  // Red holds the column + 1 and green the row + 1, so the pixel at (2, 1) is 0x030240. The
  // constant blue of 0x40 keeps every sheet pixel different from the black background. A channel
  // has eight bits, so a sheet can be at most 255 pixels wide or high.
  const int img = DxCreateScreenImage(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetImagePixel(img, x, y, 0xFF000000u | (x + 1) << 16 | (y + 1) << 8 | 0x40);
  return img;
}
// The colour CodedSheet stores for (sx, sy), without the alpha byte, as BackPixel values are
// compared here.
uint32_t Code(int sx, int sy) { return static_cast<uint32_t>((sx + 1) << 16 | (sy + 1) << 8 | 0x40); }

// Checks every pixel of a 40x30 back buffer: inside the box the pixel holds
// the source pixel the mapping names, outside it the background.
void ExpectMapping(const char* what, const std::function<bool(int, int, int*, int*)>& map) {
  int wrong = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Set by the mapping, and used only where it returns true; for pixels outside the box the
      // mapping may leave coordinates that are not on the sheet.
      int sx, sy;
      const uint32_t want = map(x, y, &sx, &sy) ? Code(sx, sy) : 0x000000u;
      // The counter moves only on a mismatch, and after five reports the rest stay silent, so a
      // draw that is wrong everywhere does not flood the log.
      if (BackPixel(x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << BackPixel(x, y)
                      << ", want " << want;
      }
    }
  }
}

TEST_F(DrawImageTest, StretchedAndPartialDrawsLandOnTheNamedPixels) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sheet = CodedSheet(4, 3);
  // Covers columns 1 to 3 and rows 1 to 2 of the sheet. The mappings for this cell therefore add 1
  // to both coordinates to name sheet pixels.
  const int cell = DxCreateSubImage(1, 1, 3, 2, sheet);
  // Half-open like the boxes drawn: lo belongs to the range, hi does not.
  auto in = [](int v, int lo, int hi) { return v >= lo && v < hi; };
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::function<bool(int, int, int*, int*)> map;
  };
  const Case cases[] = {
      {"plain", [&] { DxDrawImage(5, 6, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = x - 5, *sy = y - 6;
         return in(x, 5, 9) && in(y, 6, 9);
       }},
      {"doubled", [&] { DxDrawImageStretched(10, 10, 18, 16, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = (x - 10) / 2, *sy = (y - 10) / 2;
         // Columns 10 and 11 both show source column 0, and 16 and 17 show column 3.
         return in(x, 10, 18) && in(y, 10, 16);
       }},
      {"halved samples the second of each pair", [&] { DxDrawImageStretched(3, 4, 5, 5, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 2 * (x - 3) + 1, *sy = 1;  // centres map to 1, 3 across and 1.5 down
         return in(x, 3, 5) && y == 4;
       }},
      {"three source pixels onto two", [&] { DxDrawImageStretched(0, 0, 4, 2, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = x, *sy = static_cast<int>(std::floor((y + 0.5) * 1.5));  // 0.75 -> 0, 2.25 -> 2
         return in(x, 0, 4) && in(y, 0, 2);
       }},
      {"fractional corners cover the pixels whose centres they hold",
       [&] { DxDrawImageStretchedF(10.5f, 10.25f, 14.5f, 13.0f, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = static_cast<int>(std::floor(x + 0.5 - 10.5));
         *sy = static_cast<int>(std::floor((y + 0.5 - 10.25) * 3 / 2.75));
         // The centre of pixel 10 is exactly 10.5 and counts as inside, while that of pixel 14 is
         // 14.5 and does not. Downwards the centres 10.5, 11.5 and 12.5 map to 0.27, 1.36 and
         // 2.45, so rows 0, 1 and 2 each appear once.
         return in(x, 10, 14) && in(y, 10, 13);
       }},
      {"reversed corners mirror", [&] { DxDrawImageStretched(9, 3, 5, 0, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 8 - x, *sy = 2 - y;
         // The box still covers columns 5 to 8 and rows 0 to 2; column 5 shows source column 3 and
         // column 8 shows column 0.
         return in(x, 5, 9) && in(y, 0, 3);
       }},
      {"part", [&] { DxDrawImagePart(20, 20, 1, 1, 2, 2, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = x - 19, *sy = y - 19;
         return in(x, 20, 22) && in(y, 20, 22);
       }},
      {"part mirrored both ways", [&] { DxDrawImagePart(20, 20, 1, 0, 3, 2, sheet, 1, 1, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 3 - (x - 20), *sy = 1 - (y - 20);
         // The part is columns 1 to 3 and rows 0 to 1, mirrored within itself: x 20 shows column 3
         // and x 22 column 1.
         return in(x, 20, 23) && in(y, 20, 22);
       }},
      {"part reaching past the sheet keeps its place", [&] { DxDrawImagePart(20, 20, -1, 2, 3, 5, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = x - 21, *sy = y - 18;
         // Source column -1 belongs to x 20, which stays empty; columns 0 and 1 keep their places
         // at 21 and 22. Of the five rows asked for, only row 2 exists.
         return in(x, 21, 23) && y == 20;
       }},
      {"mirrored part reaching past the sheet", [&] { DxDrawImagePart(20, 20, 2, 0, 4, 1, sheet, 1, 1, 0); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 25 - x, *sy = 0;  // columns 3, 2 land on 22, 23
         // Mirrored, the missing columns 5 and 4 come first and leave 20 and 21 empty. Cutting the
         // part before mirroring it would move the visible columns to the wrong place.
         return in(x, 22, 24) && y == 20;
       }},
      {"sub-image", [&] { DxDrawImage(30, 2, cell, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = x - 29, *sy = y - 1;
         return in(x, 30, 33) && in(y, 2, 4);
       }},
      {"mirrored part of a sub-image", [&] { DxDrawImagePart(30, 2, 1, 0, 2, 2, cell, 1, 1, 0); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 33 - x, *sy = y - 1;  // cell columns 1, 2 are sheet columns 2, 3
         return in(x, 30, 32) && in(y, 2, 4);
       }},
      {"doubled sub-image", [&] { DxDrawImageStretched(30, 2, 36, 6, cell, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 1 + (x - 30) / 2, *sy = 1 + (y - 2) / 2;
         return in(x, 30, 36) && in(y, 2, 6);
       }},
  };
  // The clear matters because ExpectMapping also demands black everywhere outside the box.
  for (const Case& c : cases) {
    DxClearDrawScreen();
    c.draw();
    ExpectMapping(c.what, c.map);
  }
}

TEST_F(DrawImageTest, StrongDownscalesKeepTheirPrecision) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  // 3000 columns squeezed into one pixel far from the origin: the centre
  // samples column 1500.
  const int wide = MakeImage(3000, 1, 0xFF000000u, false);
  // A single white column makes a miss by one column visible. At 3000 columns per pixel, the
  // offset for x = 37 is 111000 columns, so a small relative error in it would already pick a
  // black neighbour.
  SetImagePixel(wide, 1500, 0, 0xFFFFFFFFu);
  ASSERT_EQ(DxDrawImageStretched(37, 20, 38, 21, wide, 0), 0);
  EXPECT_EQ(BackPixel(37, 20), 0xFFFFFFu);
  EXPECT_EQ(BackPixel(36, 20), 0u);
  EXPECT_EQ(BackPixel(38, 20), 0u);
}

TEST_F(DrawImageTest, SubImagesDrawTheirOwnCellWithoutBleeding) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sheet = MakeImage(8, 4, 0xFF0000FFu, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) SetImagePixel(sheet, x, y, 0xFFFF0000u);
  // The red right half only; the blue column 3 of the sheet touches its left edge.
  const int cell = DxCreateSubImage(4, 0, 4, 4, sheet);
  ASSERT_GT(cell, 0);
  for (int mode : {0, 1}) {
    DxClearDrawScreen();
    DxSetDrawMode(mode);
    // 4 x 4 onto 13 x 11 is no whole-number scale, so samples fall at many positions within the
    // pixels, close to the cell's edges too. One that reached past the left edge would bring in
    // blue, and the exact comparison would catch it.
    ASSERT_EQ(DxDrawImageStretched(0, 0, 13, 11, cell, 0), 0);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(BackPixel(x, y), 0xFF0000u) << "sampling " << mode << " at " << x << "," << y;
    EXPECT_EQ(BackPixel(13, 0), 0u);
  }
}

TEST_F(DrawImageTest, BilinearScaleBlendsNeighbours) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int img = MakeImage(2, 1, 0xFF000000u, false);
  SetImagePixel(img, 1, 0, 0xFFC8C8C8u);
  DxSetDrawMode(2);
  ASSERT_EQ(DxDrawImageStretched(0, 0, 4, 1, img, 0), 0);
  // Centres 0.5..3.5 map to 0.25, 0.75, 1.25, 1.75: weights 0, 1/4, 3/4, 1 of the right pixel.
  const int want[4] = {0, 50, 150, 200};
  // The source centres are at 0.5 and 1.5, so 0.75 lies a quarter of the way and gives 200 / 4 =
  // 50. The outer samples 0.25 and 1.75 lie beyond both centres and take the nearer pixel unmixed.
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(BackPixel(x, 0) & 0xFF, want[x], 1) << x;
}

TEST_F(DrawImageTest, DrawsAreClippedToTheTarget) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sheet = CodedSheet(4, 3);
  const int screen = DxCreateScreenImage(6, 5, 0);

  DxDrawImage(-2, -1, sheet, 1);
  DxDrawImage(38, 28, sheet, 1);
  // The box is 40 x 6, ten target pixels per source column and two per row. At x = 0 the centre is
  // 20.5 pixels into the box, which is column 2.
  DxDrawImageStretched(-20, 27, 20, 33, sheet, 1);
  EXPECT_EQ(BackPixel(0, 0), Code(2, 1));
  EXPECT_EQ(BackPixel(1, 1), Code(3, 2));
  EXPECT_EQ(BackPixel(2, 0), 0u);
  EXPECT_EQ(BackPixel(39, 29), Code(1, 1));
  EXPECT_EQ(BackPixel(0, 27), Code(2, 0)) << "a stretched box half outside keeps its scale";

  // Several corners sit at the limits of int, where a width such as INT_MAX - INT_MIN or a sum
  // such as INT_MAX + 4 no longer fits an int. Each draw must still return 0 and touch no pixel.
  const struct {
    std::function<int()> draw;
    const char* what;
  } outside[] = {
      {[&] { return DxDrawImage(40, 0, sheet, 1); }, "right of the target"},
      {[&] { return DxDrawImage(-4, 0, sheet, 1); }, "just left of it"},
      {[&] { return DxDrawImageStretched(INT_MIN, INT_MIN, INT_MAX, INT_MIN + 1, sheet, 1); }, "huge box"},
      {[&] { return DxDrawImageStretchedF(1e30f, 0, 2e30f, 5, sheet, 1); }, "far away"},
      {[&] { return DxDrawImagePart(INT_MAX, INT_MAX, 0, 0, 4, 3, sheet, 1); }, "part at the far corner"},
      {[&] { return DxDrawImagePart(0, 0, 10, 10, INT_MAX, INT_MAX, sheet, 1); }, "part outside the sheet"},
  };
  ASSERT_EQ(DxSetDrawScreen(screen), 0);
  for (const auto& o : outside) EXPECT_EQ(o.draw(), 0) << o.what;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(ImagePixel(screen, x, y) & 0xFFFFFF, 0u) << x << "," << y;

  // Comes after the check for an untouched screen, as it covers all of it.
  DxDrawImageStretched(-6, -5, 12, 10, sheet, 1);
  // Pixel (5, 4) samples (11.5 * 4 / 18, 9.5 * 3 / 15) = (2.6, 1.9).
  EXPECT_EQ(ImagePixel(screen, 5, 4) & 0xFFFFFF, Code(2, 1)) << "clipped to the screen image, not the back buffer";

  // Clipping a draw away completely is a success with 0; an unknown image or a coordinate that is
  // not a number is refused with -1.
  EXPECT_EQ(DxDrawImage(0, 0, 12345, 1), -1) << "invalid handle";
  EXPECT_EQ(DxDrawImageStretchedF(0, 0, NAN, 4, sheet, 1), -1) << "not a number";
}

TEST_F(DrawImageTest, TurnedDrawsLandOnTheNamedPixels) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sheet = CodedSheet(4, 2);
  // A quarter turn in radians, pi / 2.
  const double quarter = std::acos(0.0);
  auto in = [](int v, int lo, int hi) { return v >= lo && v < hi; };
  struct Case {
    const char* what;
    std::function<int()> draw;
    std::function<bool(int, int, int*, int*)> map;
  };
  const Case cases[] = {
      // Clockwise on screen: the sheet's top row runs down the right edge.
      {"a quarter turn about the top-left corner",
       [&] { return DxDrawImageRotatedScaledXY(10, 5, 0, 0, 1, 1, quarter, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = y - 5, *sy = 9 - x;
         // The pivot is the sheet's corner at (10, 5), and the 4 x 2 sheet becomes 2 wide and 4
         // high to its left. Column 9 holds source row 0 and column 8 holds row 1, while y from 5
         // to 8 runs through the source columns.
         return in(x, 8, 10) && in(y, 5, 9);
       }},
      {"a half turn about the centre, doubled and mirrored across, is a mirror down",
       [&] { return DxDrawImageRotatedScaledXYF(20, 15, 2, 1, 2, 2, 2 * quarter, sheet, 1, 1, 0); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = (x - 16) / 2, *sy = (16 - y) / 2;
         // The half turn reverses both directions and the mirror undoes the one across, leaving
         // only rows reversed: y 16 shows row 0 and y 13 row 1.
         return in(x, 16, 24) && in(y, 13, 17);
       }},
      {"separate scales about an inner point",
       [&] { return DxDrawImageRotatedScaledXY(30, 10, 1, 1, 3, 2, 0, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = (x - 27) / 3, *sy = (y - 8) / 2;
         // The pivot (1, 1) stays at (30, 10), so the left edge is 30 - 3 = 27 and the top edge 10
         // - 2 = 8.
         return in(x, 27, 39) && in(y, 8, 12);
       }},
      {"the centre form turns the other way about the image's centre",
       [&] { return DxDrawImageRotated(5, 24, 1, -quarter, sheet, 1); },
       [&](int x, int y, int* sx, int* sy) {
         *sx = 25 - y, *sy = x - 4;
         // The centre (5, 24) leaves one column on each side and two rows above and below; y 25
         // shows source column 0 and y 22 column 3.
         return in(x, 4, 6) && in(y, 22, 26);
       }},
  };
  for (const Case& c : cases) {
    DxClearDrawScreen();
    EXPECT_EQ(c.draw(), 0) << c.what;
    ExpectMapping(c.what, c.map);
  }
}

TEST_F(DrawImageTest, TurnedDrawsCoverThePixelsWhoseCentresTheyHoldAndBlend) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const uint32_t dst = 0x64C81E;
  const uint32_t stored = 0x80604020u;  // half transparent, premultiplied
  const int img = MakeImage(10, 10, stored, true);
  DxDrawBox(0, 0, 40, 30, dst, 1);
  DxSetDrawBlendMode(1, 128);
  DxSetDrawBright(128, 255, 255);
  const double angle = std::atan(1.0);  // 45 degrees: no pixel centre lies on an edge
  ASSERT_EQ(DxDrawImageRotatedScaledXY(20, 15, 5, 5, 1, 1, angle, img, 1), 0);
  DxSetDrawBlendMode(0, 255);
  DxSetDrawBright(255, 255, 255);
  const int shifts[3] = {16, 8, 0};
  const int bright[3] = {128, 255, 255};
  // The total guards against a rule that is wrong in both places. With s = a + b + 1 and d = a -
  // b, both run from -7 to 7 and one is odd when the other is even, giving 8 * 7 + 7 * 8 = 112
  // pairs.
  int covered = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // The pixel centre turned back into the image.
      const double px = x + 0.5 - 20, py = y + 0.5 - 15;
      // Turning by the opposite angle brings a target pixel into the image's frame, where the test
      // for inside is a plain comparison with the half sides.
      const double u = std::cos(angle) * px + std::sin(angle) * py, v = -std::sin(angle) * px + std::cos(angle) * py;
      const bool inside = u >= -5 && u < 5 && v >= -5 && v < 5;
      const uint32_t got = BackPixel(x, y);
      if (!inside) {
        ASSERT_EQ(got, dst) << "outside at " << x << "," << y;
        continue;
      }
      ++covered;
      for (int c = 0; c < 3; ++c) {
        const int s = static_cast<int>(std::lround(Ch(stored, shifts[c]) * bright[c] / 255.0));
        ASSERT_NEAR(Ch(got, shifts[c]), ExpectedBlend(1, 128, s, Ch(stored, 24), Ch(dst, shifts[c])), 1)
            << x << "," << y << " channel " << c;
      }
    }
  }
  // Centres (a + 1/2, b + 1/2) with |a + b + 1| and |a - b| below 5 x sqrt 2.
  EXPECT_EQ(covered, 112);
}

TEST_F(DrawImageTest, TurnedDrawsOutsideOrDegenerateDrawNothing) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sheet = CodedSheet(4, 2);
  const struct {
    std::function<int()> draw;
    int result;
    const char* what;
  } cases[] = {
      {[&] { return DxDrawImageRotated(200, 15, 1, 0.3, sheet, 1); }, 0, "off the target"},
      {[&] { return DxDrawImageRotated(20, 15, 1e9, 0.3, sheet, 1); }, 0, "huge scale covers all"},
      {[&] { return DxDrawImageRotated(20, 15, 0, 0.3, sheet, 1); }, 0, "zero scale"},
      {[&] { return DxDrawImageRotatedScaledXY(INT_MAX, INT_MIN, 0, 0, 1, 1, 1, sheet, 1); }, 0, "far corner"},
      {[&] { return DxDrawImageRotated(20, 15, 1, NAN, sheet, 1); }, -1, "not a number"},
      {[&] { return DxDrawImageRotated(20, 15, 1, 0.3, 12345, 1); }, -1, "invalid handle"},
  };
  for (const auto& c : cases) {
    DxClearDrawScreen();
    EXPECT_EQ(c.draw(), c.result) << c.what;
    // This draw succeeds but does fill the target, so the check for an empty screen does not
    // apply. The text is compared by content, so it must stay equal to the one in the table.
    if (c.what == std::string("huge scale covers all")) continue;
    int drawn = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) drawn += BackPixel(x, y) != 0;
    EXPECT_EQ(drawn, 0) << c.what;
  }
}

// Turned draws that reach over an edge of the target by a pixel centre or
// two, and ones that stop just short of it: exactly the pixels whose
// centres lie inside the turned rectangle are drawn, so a draw is never
// left out while one centre of the target is still inside it.
TEST_F(DrawImageTest, TurnedDrawsAtTheTargetsEdgesCoverTheCentresTheyReach) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sheet = CodedSheet(8, 6);
  // An 8 x 6 image turned by 0.7 about its centre and zoomed by 1.5 reaches
  // 5.89 pixels left and right of the centre and 5.66 up and down.
  constexpr double kAngle = 0.7, kZoom = 1.5;
  // Half the width and height of the upright box around the turned image, from its half sides 4
  // and 3: 1.5 * (3.06 + 1.93) is about 7.49 across. A centre at -reachX + 0.8 thus puts the
  // rightmost corner at x = 0.8, past the first pixel centre at 0.5, while + 0.45 stops short of
  // it.
  const double reachX = 1.5 * (4 * std::cos(kAngle) + 3 * std::sin(kAngle));
  const double reachY = 1.5 * (4 * std::sin(kAngle) + 3 * std::cos(kAngle));
  const struct {
    double x, y;
    int pixels;
    const char* what;
  } cases[] = {
      {-reachX + 0.8, 15, 1, "over the left edge by one centre"},
      {-reachX + 0.45, 15, 0, "short of the left edge's first centre"},
      {-reachX - 0.1, 15, 0, "just beside the left edge"},
      {40 + reachX - 0.8, 15, 1, "over the right edge by one centre"},
      {40 + reachX - 0.45, 15, 0, "short of the right edge's last centre"},
      {20, -reachY + 1.7, 4, "over the top edge by two rows"},
      {20, -reachY + 0.3, 0, "short of the top edge"},
      {20, 30 + reachY - 1.7, 4, "over the bottom edge by two rows"},
      {20, 30 + reachY + 0.01, 0, "just below the bottom edge"},
      {-reachX + 4.5, -reachY + 4.5, 3, "over the top left corner"},
      {-reachX + 2.2, -reachY + 2.2, 0, "the bounding box over the top left corner, the image beside it"},
      {40 + reachX + 3, 30 + reachY + 3, 0, "beside the bottom right corner"},
  };
  const double cs = std::cos(kAngle), sn = std::sin(kAngle);
  for (const auto& c : cases) {
    DxClearDrawScreen();
    ASSERT_EQ(DxDrawImageRotatedScaledXYF(static_cast<float>(c.x), static_cast<float>(c.y), 4, 3, kZoom, kZoom, kAngle,
                                          sheet, 0, 0, 0),
              0)
        << c.what;
    // The draw receives floats, so the reference must use the same rounded position; the unrounded
    // doubles would describe a slightly different rectangle.
    const double x = static_cast<float>(c.x), y = static_cast<float>(c.y);
    int drawn = 0, inside = 0;
    for (int py = 0; py < 30; ++py) {
      for (int px = 0; px < 40; ++px) {
        drawn += BackPixel(px, py) != 0;
        // The centre turned back into the image's own frame.
        const double dx = px + 0.5 - x, dy = py + 0.5 - y;
        const double u = (cs * dx + sn * dy) / kZoom, v = (-sn * dx + cs * dy) / kZoom;
        inside += std::abs(u) < 4 && std::abs(v) < 3;
      }
    }
    // Checks the table itself, so that a changed angle or zoom cannot quietly turn an edge case
    // into an ordinary one. The next line then checks the draw.
    EXPECT_EQ(inside, c.pixels) << c.what << ": the case is placed as its name says";
    EXPECT_EQ(drawn, inside) << c.what;
  }
}

// A screen made where a drawn one of the same size was just freed starts
// transparent black, at a size whose memory the system hands out whole.
TEST_F(DrawImageTest, AScreenMadeAgainStartsBlackAtFullScreenSize) {
  ASSERT_EQ(DxInit(), 0);
  for (int round = 0; round < 3; ++round) {
    // Round 0 makes a screen without alpha, round 1 a blank image and round 2 a screen with alpha,
    // so each way of making one is covered. Rounds 1 and 2 follow the deletion of a painted image
    // of the same size.
    const int screen = round == 1 ? DxCreateBlankImage(640, 480) : DxCreateScreenImage(640, 480, round == 2);
    ASSERT_GT(screen, 0);
    EXPECT_EQ(ImagePixel(screen, 0, 0), 0u) << "round " << round;
    EXPECT_EQ(ImagePixel(screen, 320, 240), 0u) << "round " << round;
    EXPECT_EQ(ImagePixel(screen, 639, 479), 0u) << "round " << round;
    ASSERT_EQ(DxSetDrawScreen(screen), 0);
    // Paints every pixel, so that memory handed out again without being cleared would show this
    // colour in the next round.
    ASSERT_EQ(DxDrawBox(0, 0, 640, 480, DxGetColor(200, 100, 50), 1), 0);
    EXPECT_EQ(ImagePixel(screen, 639, 479) & 0xFFFFFFu, 0xC86432u);
    // The target is switched back first, so the image being deleted is not the one selected for
    // drawing.
    ASSERT_EQ(DxSetDrawScreen(kDxBackScreen), 0);
    ASSERT_EQ(DxDeleteHandle(screen), 0);
  }
}

}  // namespace
}  // namespace narv::test
