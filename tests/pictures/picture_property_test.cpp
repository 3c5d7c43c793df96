// What a picture answers about itself: positions and values as this frame
// shows them, sizes, visibility and the properties only some pictures have.
#include <gtest/gtest.h>

#include "map/map_state.h"
#include "pictures/picture_record.h"
#include "support/test_support.h"

namespace narv {
namespace {

class PicturePropertyTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    ResetMapGlobals();
  }
  void TearDown() override {
    ResetMapGlobals();
    test::PlatformTest::TearDown();
  }
};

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
  EXPECT_EQ(p.GetProperty(0), 50);
  EXPECT_EQ(p.GetProperty(1), 30);
  EXPECT_EQ(p.GetProperty(5), 100);
  EXPECT_EQ(p.GetProperty(7), 150) << "the vertical zoom when the horizontal one is 100";
  p.ZoomXStart = p.ZoomX = 120;
  EXPECT_EQ(p.GetProperty(7), 120);
  EXPECT_EQ(p.GetProperty(11), 120);
  EXPECT_EQ(p.GetProperty(12), 150);
}

TEST_F(PicturePropertyTest, AMapLinkedPictureAnswersInScreenCoordinates) {
  PictureRecord p;
  p.ScrollsWithMap = 1;
  p.X = p.XStart = 420;
  g_MapState.displayX = 1280;  // the map scrolled by 320 pixels
  EXPECT_EQ(p.GetProperty(0), 100);
  g_MapState.displayX += 4 * 32;
  EXPECT_EQ(p.GetProperty(0), 68);
}

TEST_F(PicturePropertyTest, SizesVisibilityAndPropertiesOfOtherKinds) {
  PictureRecord p;
  p.CellWidth = 64;
  p.CellHeight = 48;
  p.ZoomX = p.ZoomXStart = 200;
  EXPECT_EQ(p.GetProperty(2), 64) << "an image's cell, unzoomed";
  EXPECT_EQ(p.GetProperty(3), 48);
  PictureRecord w;
  w.IsWindow = 1;
  w.SplitX = 200;
  w.SplitY = 100;
  w.ZoomX = w.ZoomY = 50;
  EXPECT_EQ(w.GetProperty(2), 100) << "a window picture's set size, zoomed";
  EXPECT_EQ(w.GetProperty(3), 50);

  EXPECT_EQ(p.GetProperty(9), 1);
  p.EraseAfterMove = 1;
  p.MoveFramesLeft = 3;
  EXPECT_EQ(p.GetProperty(9), 1) << "visible while its erase fade runs";
  p.MoveFramesLeft = 0;
  EXPECT_EQ(p.GetProperty(9), 0);
  p.Erased = 1;
  EXPECT_EQ(p.GetProperty(9), 0);

  EXPECT_EQ(p.GetProperty(10), -1) << "not a string picture";
  for (int i = 13; i <= 20; ++i) EXPECT_EQ(p.GetProperty(i), -1) << "no free corners: " << i;
  EXPECT_EQ(p.GetProperty(23), -1);
  EXPECT_EQ(p.GetProperty(-1), -1);

  PictureRecord f;
  f.FreeCorners = 1;
  f.CornerX = f.CornerXStart = {10, 50, 10, 50};
  f.CornerY = f.CornerYStart = {20, 20, 60, 61};
  EXPECT_EQ(f.GetProperty(0), 30) << "the corners' mean";
  EXPECT_EQ(f.GetProperty(1), 40);
  EXPECT_EQ(f.GetProperty(15), 50);
  EXPECT_EQ(f.GetProperty(20), 61);
}

}  // namespace
}  // namespace narv
