// Where a picture stands, read from its placement without drawing: the box
// by the anchor and zoom, the centre of a turned image, the pivot, a picture
// being erased, the text origin, the map scroll, what counts as shown, and
// the plain arithmetic's edges.
#include <gtest/gtest.h>

#include <cmath>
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

class PicturePlaceTest : public test::PlatformTest {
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

  // A 10 x 6 image picture at (x, y), opaque and at rest; its one cell is a
  // handle that names no image, which placing never draws.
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

TEST_F(PicturePlaceTest, TheBoxFollowsTheAnchorZoomAndTween) {
  struct Case {
    const char* what;
    int anchor;
    double zoom;
    double xStart;
    int32_t left, top, right, bottom;
  };
  const Case cases[] = {
      {"top-left", 0, 100, 30, 30, 20, 40, 26},
      {"centre at double size", 1, 200, 30, 20, 14, 40, 26},
      {"bottom-right", 4, 100, 30, 20, 14, 30, 20},
      {"half way from x 10", 0, 100, 10, 20, 20, 30, 26},
  };
  for (const Case& c : cases) {
    PictureRecord p = Picture(30, 20);
    p.Anchor = p.AnchorStart = static_cast<uint16_t>(c.anchor);
    p.ZoomX = p.ZoomXStart = p.ZoomY = p.ZoomYStart = c.zoom;
    p.XStart = c.xStart;
    p.MoveFrames = 4;
    p.MoveFramesLeft = c.xStart == 30 ? 0 : 2;
    const PicturePlacement pl = PlacePicture(p);
    EXPECT_EQ(pl.kind, PicturePlacement::kImage) << c.what;
    EXPECT_FALSE(pl.rotated) << c.what;
    EXPECT_EQ(pl.left, c.left) << c.what;
    EXPECT_EQ(pl.top, c.top) << c.what;
    EXPECT_EQ(pl.right, c.right) << c.what;
    EXPECT_EQ(pl.bottom, c.bottom) << c.what;
    EXPECT_EQ(pl.drawnLeft, c.left) << c.what << ": the box the record keeps";
    EXPECT_TRUE(pl.shown && pl.onScreen) << c.what;
  }
}

// A turned image is placed by its centre; the pivot moves it by the turned
// pivot offset, and the record keeps the unturned box.
TEST_F(PicturePlaceTest, ATurnedImageIsPlacedByItsCentreAndPivot) {
  PictureRecord p = Picture(20, 20);
  p.Angle = p.AngleStart = 900;
  PicturePlacement pl = PlacePicture(p);
  EXPECT_TRUE(pl.rotated);
  EXPECT_EQ(pl.centreX, 25);
  EXPECT_EQ(pl.centreY, 23);
  EXPECT_NEAR(pl.angle, M_PI / 2, 1e-9);
  EXPECT_EQ(pl.drawnLeft, 20);
  EXPECT_EQ(pl.drawnRight, 30);

  p.PivotActive = 1;
  p.PivotX = p.PivotXStart = 10;
  pl = PlacePicture(p);
  EXPECT_EQ(pl.centreX, 25) << "a pivot 10 to the right, turned a quarter, lies 10 below";
  EXPECT_EQ(pl.centreY, 33);
}

// A picture being erased stands at its targets, whatever its starts say,
// and fades from its target opacity.
TEST_F(PicturePlaceTest, APictureBeingErasedStandsAtItsTargets) {
  PictureRecord p = Picture(30, 20);
  p.XStart = 0;
  p.MoveFrames = 4;
  p.MoveFramesLeft = 1;
  p.Opacity = 200;
  p.EraseAfterMove = 1;
  const PicturePlacement pl = PlacePicture(p);
  EXPECT_EQ(pl.left, 30);
  EXPECT_EQ(pl.drawOpacity, 50);
  EXPECT_EQ(p.XStart, 0) << "placing changes nothing in the record";
}

// A map-linked picture moves with the map's display offset.
TEST_F(PicturePlaceTest, AMapLinkedPictureScrollsWithTheMap) {
  PictureRecord p = Picture(100, 80);
  p.ScrollsWithMap = 1;
  g_MapState.displayX = 40 * 4;
  g_MapState.displayY = 8 * 4;
  const PicturePlacement pl = PlacePicture(p);
  EXPECT_TRUE(pl.scrolls);
  EXPECT_EQ(pl.left, 60);
  EXPECT_EQ(pl.top, 72);
  EXPECT_EQ(pl.wrapOffsetX, 0) << "no wrap on a map that does not loop";
}

// The origin of a string picture: the box's top-left, unturned, and the
// centre less the turned half size when turned.
TEST_F(PicturePlaceTest, ATextIsPlacedByItsOrigin) {
  PictureRecord p = Picture(30, 20);
  p.IsText = 1;
  PicturePlacement pl = PlacePicture(p);
  EXPECT_EQ(pl.kind, PicturePlacement::kText);
  EXPECT_FLOAT_EQ(pl.originX, 30);
  EXPECT_FLOAT_EQ(pl.originY, 20);

  p.Angle = p.AngleStart = 1800;
  pl = PlacePicture(p);
  EXPECT_NEAR(pl.originX, 40, 1e-4) << "half turned, the origin is the far corner";
  EXPECT_NEAR(pl.originY, 26, 1e-4);
}

// A focus zoom and a pivot from a save may be any int32. The text origin
// moves from the focus point by the zoom less 100, however far; the pivot
// moves a far position on, held at the int range's end.
TEST_F(PicturePlaceTest, AFocusZoomAndAPivotOfAnyInt32PlaceWithoutOverflow) {
  PictureRecord text = Picture(100, 50);
  text.IsText = 1;
  text.FocusZoom = text.FocusZoomStart = INT32_MIN;
  PicturePlacement pl = PlacePicture(text);
  EXPECT_FLOAT_EQ(pl.originX, 100.0f + 100.0f * (static_cast<float>(int64_t{INT32_MIN} - 100) / 100.0f));
  EXPECT_LT(pl.originY, -1.0e9f) << "pushed away from the focus point at (0, 0)";
  text.FocusZoom = text.FocusZoomStart = INT32_MAX;
  pl = PlacePicture(text);
  EXPECT_GT(pl.originX, 1.0e9f);

  PictureRecord far = Picture(2.0e9, -2.0e9);
  far.PivotActive = 1;
  far.PivotX = far.PivotXStart = INT32_MAX;
  far.PivotY = far.PivotYStart = INT32_MAX;
  pl = PlacePicture(far);
  EXPECT_EQ(pl.left, INT32_MAX - 10000) << "held where a place past the end is held";
  EXPECT_EQ(pl.top, 0) << "-2e9 moved by a pivot held to 2e9";
  far.PivotX = far.PivotXStart = far.PivotY = far.PivotYStart = -1000;
  pl = PlacePicture(far);
  EXPECT_EQ(pl.left, 2'000'000'000 - 1000);
}

TEST_F(PicturePlaceTest, NothingIsShownWithoutACellOrOpacityOrOnTheScreen) {
  PictureRecord none = Picture(30, 20);
  none.Pattern = 2;
  EXPECT_FALSE(PlacePicture(none).shown) << "a pattern beyond the cells";

  PictureRecord clear = Picture(30, 20);
  clear.Opacity = clear.OpacityStart = 0;
  EXPECT_FALSE(PlacePicture(clear).shown);

  PictureRecord away = Picture(700, 20);
  const PicturePlacement pl = PlacePicture(away);
  EXPECT_TRUE(pl.shown);
  EXPECT_FALSE(pl.onScreen);
  EXPECT_EQ(pl.drawnLeft, 700) << "recorded all the same";
}

// The placement's plain arithmetic where it meets the held one: the floor
// of a place at the size where its plain truncation ends, and the focus at
// the zoom below which its moves are taken in 128 bits. Each case pins the
// value the held arithmetic gives on both sides of the edge, so a range
// check moved past it shows as a wrong place (or, under the sanitizers, as
// an overflow).
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A picture at +-2,000,000,000 (the furthest a position is taken) shifted
// on both axes: its box is floored by adding 10000, truncating and taking
// 10000 off again. The plain truncation ends where the shifted place
// reaches 2,147,473,648 in size; beyond, the place is held, and at the
// int range's end it stops.
TEST_F(PicturePlaceTest, TheFloorOfAPlaceIsTheSameOnBothSidesOfItsPlainRange) {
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
TEST_F(PicturePlaceTest, TheFocusMovesAPlaceAlikeOnBothSidesOfIts64BitRange) {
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
TEST_F(PicturePlaceTest, AMapScrollPastTheIntRangeHoldsThePlaceAtItsEnd) {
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
