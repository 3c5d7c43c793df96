// What a picture answers about itself: positions and values as this frame
// shows them, sizes, visibility and the properties only some pictures have.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/basic_data.h"
#include "map/map_state.h"
#include "pictures/picture_property.h"
#include "pictures/picture_record.h"
#include "state/input_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

// GetPictureProperty answers from globals as well as from the record: the mouse, the map scroll
// and the data version. The fixture gives these known values before each test and resets them
// afterwards, so no test inherits another's mouse position or version.
class PicturePropertyTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    ResetMapGlobals();
    g_RunSettings = RunSettings();
    g_RunSettings.screenWidth = 640;
    g_RunSettings.screenHeight = 480;
    SetDataVersion(320);
  }
  void TearDown() override {
    // The input state is reset here and not in SetUp, because Over leaves its last mouse position
    // behind in it.
    g_Input = InputState();
    g_BasicData = BasicDataRecord();
    g_RunSettings = RunSettings();
    ResetMapGlobals();
    test::PlatformTest::TearDown();
  }
  // Replaces the whole data record, so other settings made earlier in a test are lost. The
  // settings are grown first so that the version's index exists; max keeps a longer list from
  // being cut.
  static void SetDataVersion(int version) {
    g_BasicData = BasicDataRecord();
    g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), kSettingDataVersion + 1), 0);
    g_BasicData.settings[kSettingDataVersion] = static_cast<int16_t>(version);
  }
  // Whether the mouse at (x, y) is over the picture.
  static int32_t Over(PictureRecord& p, int32_t x, int32_t y) {
    // Property 8 takes no coordinates, so the point goes in through the global input. The call
    // also records the drawn layout in p, which is why p is not const.
    g_Input.mouseX = x;
    g_Input.mouseY = y;
    return GetPictureProperty(p, 8);
  }
  // A shown picture of a w x h cell standing at (x, y), anchored top-left.
  static PictureRecord Standing(double x, double y, int32_t w, int32_t h) {
    PictureRecord p;
    p.Number = 1;
    p.NoImage = 0;
    // Start and target are equal, so the tween gives the same place whatever frames are left.
    p.X = p.XStart = x;
    p.Y = p.YStart = y;
    p.CellWidth = p.PreviousCellWidth = w;
    p.CellHeight = p.PreviousCellHeight = h;
    p.Opacity = p.OpacityStart = 255;
    return p;
  }
};

// With 5 of 10 frames left the move is half done: x is 0 + 100 * 5 / 10 = 50 and opacity 200 * 5 /
// 10 = 100.
TEST_F(PicturePropertyTest, TweenedValuesAreReportedAsThisFrameShowsThem) {
  PictureRecord p;
  p.Number = 1;
  p.XStart = 0;
  p.X = 100;
  p.YStart = p.Y = 30;
  p.MoveFrames = 10;
  p.MoveFramesLeft = 5;
  p.OpacityStart = 0;
  p.Opacity = 200;
  p.ZoomXStart = p.ZoomX = 100;
  p.ZoomYStart = p.ZoomY = 150;
  EXPECT_EQ(GetPictureProperty(p, 0), 50);
  EXPECT_EQ(GetPictureProperty(p, 1), 30);
  EXPECT_EQ(GetPictureProperty(p, 5), 100);
  EXPECT_EQ(GetPictureProperty(p, 7), 150) << "the vertical zoom when the horizontal one is 100";
  // Once the horizontal zoom is not 100, property 7 answers it and ignores the vertical one.
  // Properties 11 and 12 report each axis by itself.
  p.ZoomXStart = p.ZoomX = 120;
  EXPECT_EQ(GetPictureProperty(p, 7), 120);
  EXPECT_EQ(GetPictureProperty(p, 11), 120);
  EXPECT_EQ(GetPictureProperty(p, 12), 150);
}

TEST_F(PicturePropertyTest, AMapLinkedPictureAnswersInScreenCoordinates) {
  PictureRecord p;
  p.ScrollsWithMap = 1;
  p.X = p.XStart = 420;
  // The scroll counts four units to a pixel: 1280 / 4 = 320, and 420 - 320 = 100. A further 4 * 32
  // units move the answer by 32, to 68.
  g_MapState.displayX = 1280;  // the map scrolled by 320 pixels
  EXPECT_EQ(GetPictureProperty(p, 0), 100);
  g_MapState.displayX += 4 * 32;
  EXPECT_EQ(GetPictureProperty(p, 0), 68);
}

TEST_F(PicturePropertyTest, SizesVisibilityAndPropertiesOfOtherKinds) {
  PictureRecord p;
  p.CellWidth = 64;
  p.CellHeight = 48;
  p.ZoomX = p.ZoomXStart = 200;
  EXPECT_EQ(GetPictureProperty(p, 2), 64) << "an image's cell, unzoomed";
  EXPECT_EQ(GetPictureProperty(p, 3), 48);
  PictureRecord w;
  w.IsWindow = 1;
  // For a window picture SplitX and SplitY hold a size in pixels, not a number of cells: 200 at 50
  // percent is 100, and 100 at 50 percent is 50.
  w.SplitX = 200;
  w.SplitY = 100;
  w.ZoomX = w.ZoomY = 50;
  EXPECT_EQ(GetPictureProperty(w, 2), 100) << "a window picture's set size, zoomed";
  EXPECT_EQ(GetPictureProperty(w, 3), 50);

  // This record still has NoImage at its default of 1, so property 9 does not ask for a loaded
  // image.
  EXPECT_EQ(GetPictureProperty(p, 9), 1);
  p.EraseAfterMove = 1;
  p.MoveFramesLeft = 3;
  EXPECT_EQ(GetPictureProperty(p, 9), 1) << "visible while its erase fade runs";
  // The erase counts as done as soon as no frames are left, even before Erased is set.
  p.MoveFramesLeft = 0;
  EXPECT_EQ(GetPictureProperty(p, 9), 0);
  p.Erased = 1;
  EXPECT_EQ(GetPictureProperty(p, 9), 0);

  EXPECT_EQ(GetPictureProperty(p, 10), -1) << "not a string picture";
  for (int i = 13; i <= 20; ++i) EXPECT_EQ(GetPictureProperty(p, i), -1) << "no free corners: " << i;
  EXPECT_EQ(GetPictureProperty(p, 23), -1);
  EXPECT_EQ(GetPictureProperty(p, -1), -1);

  PictureRecord f;
  f.FreeCorners = 1;
  // Mean x is (10 + 50 + 10 + 50) / 4 = 30; mean y is 161 / 4 = 40.25, reported as 40. The last y
  // is 61 so that property 20 can only have come from CornerY[3].
  f.CornerX = f.CornerXStart = {10, 50, 10, 50};
  f.CornerY = f.CornerYStart = {20, 20, 60, 61};
  EXPECT_EQ(GetPictureProperty(f, 0), 30) << "the corners' mean";
  EXPECT_EQ(GetPictureProperty(f, 1), 40);
  EXPECT_EQ(GetPictureProperty(f, 15), 50);
  EXPECT_EQ(GetPictureProperty(f, 20), 61);
}

TEST_F(PicturePropertyTest, TheMouseIsOverAPictureInsideTheBoxItIsDrawnIn) {
  PictureRecord p = Standing(10, 20, 40, 20);
  struct Case {
    int32_t x, y, over;
  };
  // The edges belong to the box: it runs from 10 to 50 and from 20 to 40, so 50 and 40 still hit
  // while 51, 41 and 9 miss.
  for (const Case c : {Case{10, 20, 1}, Case{50, 40, 1}, Case{30, 30, 1}, Case{51, 30, 0}, Case{30, 41, 0},
                       Case{9, 20, 0}}) {
    EXPECT_EQ(Over(p, c.x, c.y), c.over) << c.x << ", " << c.y;
  }
  EXPECT_EQ(p.DrawnRight, 50) << "the layout of this frame was recorded";

  // The box of this frame: half-way through a move to the right.
  p.X = 110;
  // Half-way from 10 to 110 the left edge is at 60, so the box spans 60 to 100.
  p.MoveFrames = 10;
  p.MoveFramesLeft = 5;
  EXPECT_EQ(Over(p, 30, 30), 0);
  EXPECT_EQ(Over(p, 65, 30), 1);

  p.Erased = 1;
  EXPECT_EQ(Over(p, 65, 30), 0) << "an erased picture is under no mouse";
}

TEST_F(PicturePropertyTest, ATurnedPictureIsFoundByItsTurnedOutlineFromDataVersion230) {
  // A 40 x 40 square turned by 45 degrees about its centre (120, 120) is a
  // diamond: (102, 102) lies inside the unturned box but outside the diamond.
  struct Case {
    const char* what;
    int version;
    bool window;
    int32_t turn;  // the extra rotation effect
    int32_t angle, x, y, over;
  };
  // Angles are tenths of a degree, so 450 is 45 degrees. The diamond reaches 20 * 1.414 = 28.3
  // from its centre: (120, 93) is 27 away and hits although it lies above the unturned box, while
  // (102, 102) is 18 + 18 = 36 away along the axes and misses. Version 229 and window pictures use
  // the unturned box.
  for (const Case c : {
           Case{"near a corner, turned", 230, false, 0, 450, 102, 102, 0},
           Case{"the centre, turned", 230, false, 0, 450, 120, 120, 1},
           Case{"on the diamond's point", 230, false, 0, 450, 120, 93, 1},
           Case{"near a corner, old data", 229, false, 0, 450, 102, 102, 1},
           Case{"near a corner, turned by the effect", 230, false, 450, 0, 102, 102, 0},
           Case{"near a corner, a turned window", 230, true, 0, 450, 102, 102, 1},
       }) {
    SCOPED_TRACE(c.what);
    SetDataVersion(c.version);
    PictureRecord p = Standing(100, 100, 40, 40);
    p.Angle = p.AngleStart = c.angle;
    p.TurnAngle = p.TurnAngleStart = c.turn;
    p.TurnFadeActive = c.turn != 0;
    if (c.window) {
      p.IsWindow = 1;
      p.SplitX = p.SplitY = 40;
    }
    EXPECT_EQ(Over(p, c.x, c.y), c.over);
  }
}

TEST_F(PicturePropertyTest, AFreeCornerPictureIsFoundInsideItsFourCorners) {
  // A parallelogram leaning right: (5, 35) lies inside the box around its
  // corners but outside the shape itself.
  struct Case {
    int version;
    int32_t x, y, over;
  };
  // The left edge is at x = 20 * 35 / 40 = 17.5 for y = 35, so 5 misses; the right edge is at 42.5
  // for y = 5, so 55 misses. Version 229 tests only the box from 0 to 60, where (5, 35) hits and
  // 61 misses.
  for (const Case c : {Case{320, 30, 20, 1}, Case{320, 5, 35, 0}, Case{320, 55, 5, 0}, Case{320, 58, 39, 1},
                       Case{229, 5, 35, 1}, Case{229, 61, 20, 0}}) {
    SCOPED_TRACE(std::to_string(c.version) + ": " + std::to_string(c.x) + ", " + std::to_string(c.y));
    SetDataVersion(c.version);
    // The 10 x 10 cell plays no part in the hit test: (30, 20) lies outside it and still hits.
    PictureRecord p = Standing(0, 0, 10, 10);
    p.FreeCorners = 1;
    p.CornerX = p.CornerXStart = {0, 40, 20, 60};
    p.CornerY = p.CornerYStart = {0, 0, 40, 40};
    EXPECT_EQ(Over(p, c.x, c.y), c.over);
    EXPECT_EQ(p.DrawnCornerX[3], 60) << "the drawn corners by corner index";
    EXPECT_EQ(p.DrawnCornerY[1], 0);
  }
}

TEST_F(PicturePropertyTest, AngleAndTypedTextAsThisFrameShowsThem) {
  PictureRecord p;
  // Seven of ten frames have passed, so the angle is 900 * 7 / 10 = 630. Adding TurnAngle would
  // give 1080.
  p.Angle = 900;
  p.AngleStart = 0;
  p.MoveFrames = 10;
  p.MoveFramesLeft = 3;
  p.TurnAngle = p.TurnAngleStart = 450;
  EXPECT_EQ(GetPictureProperty(p, 6), 630) << "the integer tween, without the extra rotation";

  // Typed out once the position, one frame's typing on, reaches the end.
  PictureRecord t;
  t.IsText = 1;
  t.Text.WorkText = std::string(10, 'a');
  t.Text.TypingSpeed = 30;  // one byte a frame
  struct Case {
    double typePos;
    int untyped;
    int32_t done;
  };
  // The ten bytes are done when position, one frame's byte and the untyped bytes come to 11: 10 +
  // 1 and 8 + 1 + 2 do, 9.9 + 1 = 10.9 does not.
  for (const Case c : {Case{9.9, 0, 0}, Case{10, 0, 1}, Case{8, 2, 1}, Case{0, 0, 0}}) {
    t.Text.TypePos = c.typePos;
    t.Text.UntypedBytes = c.untyped;
    EXPECT_EQ(GetPictureProperty(t, 10), c.done) << c.typePos << " + " << c.untyped;
  }
}

}  // namespace
}  // namespace narv
