/*
 * Checks line, triangle and oval drawing by turning each result into a set of lit pixels and
 * comparing that with exact sets, bounds or chosen points. The shapes go through DrawnOnce, which
 * clears the back buffer, adds one grey onto black and scans the buffer, so overlap inside a shape
 * fails as surely as a wrong outline. The fixture sets up a 48 by 40 screen before each test.
 * Blend mode and brightness are drawing state that outlives a call, so code that changes them puts
 * them back. The last test skips the helper and reads one blended pixel directly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

constexpr int kW = 48, kH = 40;
using PixelSet = std::set<std::pair<int, int>>;

// Draws with additive blending over black, so a pixel hit twice shows twice
// the value; returns the pixels drawn and fails on any double hit.
PixelSet DrawnOnce(const char* what, const std::function<void()>& draw) {
  DxSetDrawBlendMode(0, 255);
  DxClearDrawScreen();
  DxSetDrawBlendMode(2, 255);
  draw();
  DxSetDrawBlendMode(0, 255);
  PixelSet out;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = BackPixel(x, y);
      // Black counts as untouched, so a shape drawn in black would come back as an empty set.
      if (p == 0) continue;
      // One hit leaves 0x50 in each channel and two leave 0xA0, well short of saturation. The
      // callback has to draw in kGrey, since any other colour fails here too.
      EXPECT_EQ(p, 0x505050u) << what << ": pixel (" << x << ", " << y << ") drawn more than once";
      out.insert({x, y});
    }
  }
  return out;
}
const unsigned kGrey = 0x505050;

class DrawShapes : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(DxSetGraphMode(kW, kH, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
  }
};

TEST_F(DrawShapes, LinesStopBeforeTheirEndPoint) {
  struct Case {
    int x1, y1, x2, y2;
    PixelSet want;
    const char* what;
  };
  const Case cases[] = {
      {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}, "horizontal"},
      {6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}, "horizontal, drawn backwards"},
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}, "diagonal"},
      {5, 5, 5, 5, {}, "a point has no length"},
      {-3, 0, 2, 0, {{0, 0}, {1, 0}}, "clipped at the left edge"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawnOnce(c.what, [&] { DxDrawLine(c.x1, c.y1, c.x2, c.y2, kGrey); }), c.want) << c.what;
  }
  // A steep line has one pixel per row, each within half a pixel of the line.
  const PixelSet steep = DrawnOnce("steep", [] { DxDrawLine(3, 2, 8, 30, kGrey); });
  // The end point is excluded, so rows 2 to 29 are lit: 30 - 2 = 28 pixels.
  EXPECT_EQ(steep.size(), 28u);
  // At y = 16 the exact x is 3 + 14 * 5 / 28 = 5.5, where 5 and 6 are equally near. The 1e-9 keeps
  // such a tie from failing on floating-point error.
  for (auto [x, y] : steep) EXPECT_LE(std::abs(3 + (y - 2) * 5.0 / 28 - x), 0.5 + 1e-9) << x << "," << y;
  // Joined lines meet without overlapping.
  DrawnOnce("polyline", [] {
    DxDrawLine(2, 2, 20, 9, kGrey);
    DxDrawLine(20, 9, 4, 30, kGrey);
  });
}

TEST_F(DrawShapes, ThickLinesCoverTheirRectangle) {
  const PixelSet got = DrawnOnce("thick", [] { DxDrawLine(5, 10, 15, 10, kGrey, 3); });
  PixelSet want;
  for (int y = 9; y <= 11; ++y)
    for (int x = 5; x < 15; ++x) want.insert({x, y});
  EXPECT_EQ(got, want);
  const PixelSet slanted = DrawnOnce("thick slanted", [] { DxDrawLine(5, 5, 30, 30, kGrey, 4); });
  // Thickness is measured across the line: (18, 16) lies about 1.4 from the diagonal, inside the
  // half width of 2, while (20, 14) lies about 4.2 away.
  EXPECT_TRUE(slanted.count({17, 17}) && slanted.count({18, 16}) && slanted.count({16, 18}));
  EXPECT_FALSE(slanted.count({20, 14}));
}

TEST_F(DrawShapes, TrianglesFollowThePixelCentreRule) {
  // Two triangles sharing the diagonal of a square cover it exactly once.
  const PixelSet square = DrawnOnce("split square", [] {
    DxDrawTriangle(2, 2, 12, 2, 12, 12, kGrey, 1);
    DxDrawTriangle(2, 2, 12, 12, 2, 12, kGrey, 1);
  });
  PixelSet want;
  for (int y = 2; y < 12; ++y)
    for (int x = 2; x < 12; ++x) want.insert({x, y});
  EXPECT_EQ(square, want);

  const PixelSet outline = DrawnOnce("outline", [] { DxDrawTriangle(20, 5, 40, 5, 30, 25, kGrey, 0); });
  for (auto p : {std::pair{20, 5}, {40, 5}, {30, 25}, {30, 5}}) EXPECT_TRUE(outline.count(p)) << p.first << "," << p.second;
  EXPECT_FALSE(outline.count({30, 10})) << "hollow";
  const PixelSet filled = DrawnOnce("filled", [] { DxDrawTriangle(20, 5, 40, 5, 30, 25, kGrey, 1); });
  EXPECT_TRUE(filled.count({30, 10}));
  // On row 20 the left side has moved in to x = 20 + 10 * 15 / 20 = 27.5, so x = 21 is outside.
  EXPECT_FALSE(filled.count({21, 20}));
  EXPECT_TRUE(DrawnOnce("degenerate", [] { DxDrawTriangle(1, 1, 5, 5, 9, 9, kGrey, 1); }).empty());
}

TEST_F(DrawShapes, OvalsAreSymmetricAndReachTheirRadii) {
  const int cx = 24, cy = 20, rx = 12, ry = 7;
  const PixelSet filled = DrawnOnce("filled oval", [&] { DxDrawOval(cx, cy, rx, ry, kGrey, 1); });
  const PixelSet thin = DrawnOnce("outline", [&] { DxDrawOval(cx, cy, rx, ry, kGrey, 0); });
  const PixelSet ring = DrawnOnce("thick outline", [&] { DxDrawOval(cx, cy, rx, ry, kGrey, 0, 3); });

  for (const PixelSet* s : {&filled, &thin, &ring}) {
    for (auto [x, y] : *s) {
      // Mirroring about the centre pixel maps x = 36 to 2 * 24 - 36 = 12, so the oval spans 2 * rx
      // + 1 pixels.
      EXPECT_TRUE(s->count({2 * cx - x, y}) && s->count({x, 2 * cy - y})) << "mirror of " << x << "," << y;
      EXPECT_TRUE(filled.count({x, y})) << "inside the filled oval";
    }
    EXPECT_TRUE(s->count({cx + rx, cy}) && s->count({cx, cy - ry}));
    EXPECT_FALSE(s->count({cx + rx + 1, cy}) || s->count({cx, cy - ry - 1}));
  }
  // The pixel count must lie between the areas for radii 12 by 7 and 13 by 8, about 264 and 327.
  EXPECT_GE(static_cast<double>(filled.size()), M_PI * rx * ry);
  EXPECT_LE(static_cast<double>(filled.size()), M_PI * (rx + 1) * (ry + 1));

  // The thin outline is closed (8-connected) and lies on the filled edge.
  for (auto [x, y] : thin) {
    bool edge = false, linked = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        if (!filled.count({x + dx, y + dy})) edge = true;
        if (thin.count({x + dx, y + dy})) linked = true;
      }
    EXPECT_TRUE(edge && linked) << x << "," << y;
  }
  EXPECT_FALSE(thin.count({cx, cy}));
  // Thickness grows inwards from the radius: 3 pixels at the right end cover x = 34 to 36, and 33
  // stays empty.
  EXPECT_TRUE(ring.count({cx + rx - 2, cy}));
  EXPECT_FALSE(ring.count({cx + rx - 3, cy}));

  EXPECT_EQ(DrawnOnce("dot", [] { DxDrawOval(3, 3, 0, 0, kGrey, 1); }), (PixelSet{{3, 3}}));
  EXPECT_EQ(DrawnOnce("flat", [] { DxDrawOval(3, 3, 2, 0, kGrey, 0); }).size(), 5u);
  EXPECT_EQ(DxDrawOval(3, 3, -1, 2, kGrey, 1), -1);
  // Adding these radii to the centre does not fit in an int, so the bounds need wider arithmetic.
  // A shape wholly off the screen still returns 0, unlike the negative radius above.
  EXPECT_EQ(DxDrawOval(INT_MAX, INT_MIN, INT_MAX, INT_MAX, kGrey, 0, 1000), 0) << "far outside: clipped";
}

TEST_F(DrawShapes, ShapesUseBrightnessAndBlendParameter) {
  DxSetDrawBright(128, 255, 255);
  DxSetDrawBlendMode(1, 128);
  DxDrawLine(0, 0, 4, 0, DxGetColor(200, 200, 200));
  DxSetDrawBlendMode(0, 255);
  DxSetDrawBright(255, 255, 255);
  const uint32_t p = BackPixel(1, 0);
  // Red is scaled to 200 * 128 / 255, about 100, and then blended at about half strength over
  // black to 50. Blue keeps full brightness and ends near 100. The tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 50, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 100, 1);
}

}  // namespace
}  // namespace narv::test
