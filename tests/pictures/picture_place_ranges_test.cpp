// The placement's plain arithmetic where it meets the held one: the floor
// of a place at the size where its plain truncation ends, and the focus at
// the zoom below which its moves are taken in 128 bits. Each case pins the
// value the held arithmetic gives on both sides of the edge, so a range
// check moved past it shows as a wrong place (or, under the sanitizers, as
// an overflow).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "data/basic_data.h"
#include "map/map_state.h"
#include "pictures/picture_place.h"
#include "pictures/picture_record.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class PicturePlaceRangesTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    ResetMapGlobals();
    g_RunSettings = RunSettings();
    g_RunSettings.screenWidth = 640;
    g_RunSettings.screenHeight = 480;
    g_BasicData = BasicDataRecord();
    g_BasicData.settings[kSettingDataVersion] = 320;
  }
  void TearDown() override {
    ResetMapGlobals();
    g_BasicData = BasicDataRecord();
    g_RunSettings = RunSettings();
    test::PlatformTest::TearDown();
  }

  // A 10 x 6 image picture at (x, y), at rest and unturned, by its top-left.
  static PictureRecord Picture(double x, double y) {
    PictureRecord p;
    p.Number = 1;
    p.NoImage = 0;
    p.Patterns = {1};
    p.CellWidth = p.PreviousCellWidth = 10;
    p.CellHeight = p.PreviousCellHeight = 6;
    p.X = p.XStart = x;
    p.Y = p.YStart = y;
    p.Opacity = p.OpacityStart = 255;
    p.MoveFrames = 1;
    return p;
  }
};

// A picture at +-2,000,000,000 (the furthest a position is taken) shifted
// on both axes: its box is floored by adding 10000, truncating and taking
// 10000 off again. The plain truncation ends where the shifted place
// reaches 2,147,473,648 in size; beyond, the place is held, and at the
// int range's end it stops.
TEST_F(PicturePlaceRangesTest, TheFloorOfAPlaceIsTheSameOnBothSidesOfItsPlainRange) {
  struct Case {
    const char* what;
    double at;
    int32_t shift;
    int32_t place;
  };
  const Case cases[] = {
      {"the largest place floored plainly", 2e9, 147463647, 2147463647},
      {"the smallest place floored held", 2e9, 147463648, 2147463648},
      {"the last place before the end", 2e9, 147473646, 2147473646},
      {"the end: the largest place plus 10000 still truncates", 2e9, 147473647, 2147473647},
      {"beyond the end", 2e9, 2000000000, 2147473647},
      {"the most negative place floored plainly", -2e9, -147483647, -2147483647},
      {"the most negative place held", -2e9, -147483648, kMin},
      {"the first place whose plain floor would pass INT32_MIN", -2e9, -147483649, kMin},
      {"below the range", -2e9, -2000000000, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureRecord p = Picture(c.at, c.at);
    p.ShiftX = p.ShiftXStart = p.ShiftY = p.ShiftYStart = c.shift;
    const PicturePlacement pl = PlacePicture(p);
    EXPECT_EQ(pl.left, c.place);
    EXPECT_EQ(pl.top, c.place);
  }
}

// The focus moves a place by (zoom - 100) / 100 of its distance from the
// focus point. A map-linked picture at 2,000,000,000 on a map scrolled to
// INT32_MIN stands at INT32_MAX (the scroll is held at the range's end),
// the focus point at INT32_MIN: the distance 2^32 - 1, the largest there
// is. From a zoom of INT32_MIN + 100 on the move is worked out in 64
// bits; at INT32_MIN + 99 the product no longer fits and must not wrap
// round to a move to the right.
TEST_F(PicturePlaceRangesTest, TheFocusMovesAPlaceAlikeOnBothSidesOfIts64BitRange) {
  struct Case {
    const char* what;
    int32_t zoom;
    int32_t place;
  };
  const Case cases[] = {
      {"the smallest zoom worked out in 64 bits", kMin + 100, kMin},
      {"the largest zoom worked out in 128 bits", kMin + 99, kMin},
      {"the smallest zoom", kMin, kMin},
      {"the largest zoom", kMax, 2147473647},
      {"no focus", 100, 2147473647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureRecord p = Picture(2e9, 0);
    p.ScrollsWithMap = 1;
    g_MapState.displayX = kMin;
    p.FocusX = p.FocusXStart = kMin;
    p.FocusZoom = p.FocusZoomStart = c.zoom;
    const PicturePlacement pl = PlacePicture(p);
    EXPECT_EQ(pl.left, c.place);
    EXPECT_EQ(pl.right, c.place);
    EXPECT_EQ(pl.top, 0) << "the focus point's y is the picture's";
  }

  // An everyday focus, for scale: 150 % about x 40 moves x 100 to 130.
  PictureRecord p = Picture(100, 20);
  p.FocusX = p.FocusXStart = 40;
  p.FocusY = p.FocusYStart = 20;
  p.FocusZoom = p.FocusZoomStart = 150;
  const PicturePlacement pl = PlacePicture(p);
  EXPECT_EQ(pl.left, 130);
  EXPECT_EQ(pl.right, 145);
  EXPECT_EQ(pl.top, 20);
  EXPECT_EQ(pl.bottom, 29);
}

// The map scroll moves the box of a map-linked picture; a scroll from a
// save that carries it past the int range holds it at the range's end,
// which the floor after the focus keeps at the end of its own range.
TEST_F(PicturePlaceRangesTest, AMapScrollPastTheIntRangeHoldsThePlaceAtItsEnd) {
  PictureRecord p = Picture(2e9, -2e9);
  p.ScrollsWithMap = 1;
  g_MapState.displayX = kMin;
  g_MapState.displayY = kMax;
  const PicturePlacement pl = PlacePicture(p);
  EXPECT_EQ(pl.left, 2147473647);
  EXPECT_EQ(pl.right, 2147473647);
  EXPECT_EQ(pl.top, kMin);
  EXPECT_EQ(pl.bottom, kMin);
}

}  // namespace
}  // namespace narv
