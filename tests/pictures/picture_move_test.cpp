/*
 * Steps picture tweens by hand: a move writes targets, start values and a frame count into a
 * record, and UpdatePicture lowers the frames left. The value shown lies between start and target
 * in proportion to those frames. A move given while another runs first takes one frame off,
 * settles the start values to where the picture stands, and then writes its own targets. Further
 * cases cover patterns beyond the cells, string pictures, queued moves and pictures with free
 * corners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pictures/picture_move.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_text.h"
#include "pictures/picture_tween.h"
#include "queued_picture_checks.h"
#include "pictures_fixture.h"

namespace narv::test {
namespace {

using PictureMoveTest = PicturesTest;

constexpr int32_t K = kPictureKeep;
constexpr int32_t kKeepColour = kPictureKeepColour;

// The shown value of a tweened pair this frame.
double Shown(double target, double start, const PictureRecord& r) {
  // A tween that has ended may have -1 frames left; holding that to 0 gives the target. The length
  // is held to at least 1 to avoid a division by zero. With target 100, start 0 and 9 of 10 left
  // the result is 10.
  const int left = std::max(r.MoveFramesLeft, 0);
  return target + (start - target) * left / std::max(r.MoveFrames, 1);
}

// A picture standing at (x, y) with no tween running.
PictureRecord Standing(double x, double y) {
  PictureRecord p;
  p.Number = 1;
  p.Image = 5;
  p.NoImage = 0;
  // Start and target are equal, so the place is the same whatever the frames left.
  p.X = p.XStart = x;
  p.Y = p.YStart = y;
  p.Opacity = p.OpacityStart = 255;
  p.MoveFramesLeft = -1;
  return p;
}

TEST_F(PictureMoveTest, AMoveGlidesThereAndASecondOneStartsWhereThePictureStands) {
  PictureRecord p = Standing(0, 0);
  MovePicture(p, {.x = 100, .frames = 10});
  std::vector<double> xs;
  for (int i = 0; i < 5; ++i) {
    UpdatePicture(p);
    xs.push_back(Shown(p.X, p.XStart, p));
  }
  EXPECT_EQ(xs, (std::vector<double>{10, 20, 30, 40, 50}));
  ASSERT_EQ(p.MoveFramesLeft, 5);
  // The hand-over lowers the frames left first: 4 of 10 left gives 60.
  MovePicture(p, {.x = 100, .y = 100, .frames = 10});
  EXPECT_EQ(p.XStart, 60);
  EXPECT_EQ(p.YStart, 0);
  for (int i = 0; i < 10; ++i) UpdatePicture(p);
  EXPECT_EQ(Shown(p.X, p.XStart, p), 100);
  EXPECT_EQ(Shown(p.Y, p.YStart, p), 100);
}

TEST_F(PictureMoveTest, RelativeMovesAddToWhereThePictureStandsOneFrameOn) {
  struct Case {
    int32_t frames;
    double end;
  };
  // With 0 frames the first move has already arrived, so the second adds 10 to 10. With 10 frames
  // the second move lowers the 10 left to 9, finds the picture at 10 - 10 x 9 / 10 = 1, and heads
  // for 11.
  for (const Case c : {Case{0, 20}, Case{10, 11}}) {
    SCOPED_TRACE(c.frames);
    PictureRecord p = Standing(0, 0);
    MovePicture(p, {.x = 10, .frames = c.frames, .relative = 1});
    MovePicture(p, {.x = 10, .frames = c.frames, .relative = 1});
    for (int i = 0; i < 12; ++i) UpdatePicture(p);
    EXPECT_EQ(Shown(p.X, p.XStart, p), c.end);
  }
}

TEST_F(PictureMoveTest, TheRunningTweenIsSettledByTheMovesOwnRules) {
  PictureRecord p = Standing(0, 0);
  p.X = 100;
  p.Angle = 0, p.AngleStart = 7;
  p.Opacity = 0, p.OpacityStart = 255;
  p.ZoomX = 100, p.ZoomXStart = 200;
  p.ZoomY = 100, p.ZoomYStart = 150;
  p.ColorR = 0, p.ColorRStart = 9;
  p.Pattern = 2, p.PatternStart = 1;
  p.Blend = 1, p.BlendStart = 0;
  p.Anchor = 4, p.AnchorStart = 0;
  p.Patterns = {11, 12, 13, 14};
  // The move's own step takes 4 to 3, so the whole tween is still left and the gliding values
  // stand at their starts. The anchor does not glide: its start takes the target 4 at once.
  p.MoveFramesLeft = 4, p.MoveFrames = 3;  // 3 of 3 left after the step
  MovePicture(p, {.frames = 5, .zoomX = 300});
  EXPECT_EQ(p.AngleStart, 7) << "integer settling";
  EXPECT_EQ(p.OpacityStart, 255) << "the opacity is settled too";
  EXPECT_EQ(p.ZoomXStart, 200);
  EXPECT_EQ(p.ColorRStart, 9);
  EXPECT_EQ(p.PatternStart, 1) << "pattern and blend starts keep theirs";
  EXPECT_EQ(p.BlendStart, 0);
  EXPECT_EQ(p.AnchorStart, 4);
  EXPECT_EQ(p.ZoomX, 100) << "one keep value keeps both zooms";
  EXPECT_EQ(p.ZoomY, 100);

  p.MoveFramesLeft = 2, p.MoveFrames = 3;  // 1 of 3 left
  p.AngleStart = 10, p.Angle = 0;
  p.OpacityStart = 10, p.Opacity = 0;
  p.ZoomXStart = 101, p.ZoomX = 100;
  MovePicture(p, {.frames = 5});
  EXPECT_EQ(p.AngleStart, 3) << "10 / 3 truncated";
  EXPECT_EQ(p.OpacityStart, 3);
  EXPECT_DOUBLE_EQ(p.ZoomXStart, 100 + 1.0 / 3) << "zooms are not truncated";

  // The targets, and a tween that has ended: every start takes its target.
  p.MoveFramesLeft = 0;
  MovePicture(p, {.x = 5,
                  .y = 6,
                  .pattern = 3,
                  .opacity = 90,
                  .blend = 2,
                  .frames = 8,
                  .zoomX = 50,
                  .zoomY = 60,
                  .angle = 900,
                  .colour = 200 * 65536 + 100 * 256 + 0});
  EXPECT_EQ(p.PatternStart, 2);
  EXPECT_EQ(p.BlendStart, 1);
  EXPECT_EQ(p.Pattern, 3);
  EXPECT_EQ(p.Opacity, 90);
  EXPECT_EQ(p.Blend, 2);
  EXPECT_EQ(p.ZoomX, 50);
  EXPECT_EQ(p.ZoomY, 60);
  EXPECT_EQ(p.Angle, 900);
  // Colour channels are turned into signed offsets with 100 as the neutral middle: 200 gives 254,
  // 100 gives 0 and 0 gives -254.
  EXPECT_EQ(p.ColorR, 254);
  EXPECT_EQ(p.ColorG, 0);
  EXPECT_EQ(p.ColorB, -254);
  EXPECT_EQ(p.MoveFrames, 8);
  EXPECT_EQ(p.MoveFramesLeft, 8);
  EXPECT_EQ(p.Anchor, 4) << "a move leaves the anchor";
}

// Angles from a save may be any int32 and their frames left may pass the
// tween's length: a show's settling and a move to corners take the angle
// from where it stands, worked out wide and held to the int range.
TEST_F(PictureMoveTest, AnAngleOfAnyInt32SettlesWithinTheIntRange) {
  struct Case {
    int32_t target, start, left;
    int32_t settled;
  };
  // The cases with INT32_MAX frames left multiply a span of 2^32 - 1 by 2^31 - 1, which still fits
  // in 64 bits; the quotient lies far past the int range and is held at its end.
  const Case cases[] = {
      {INT32_MIN, INT32_MAX, 2, 715'827'882},  // INT32_MIN + 4294967295 x 2 / 3, truncated
      {INT32_MAX, INT32_MIN, 2, -715'827'883},
      {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
      {0, 10, 2, 6},  // 20 / 3 truncated, as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " from " + std::to_string(c.start) + ", " + std::to_string(c.left) + " left");
    PictureRecord p = Standing(0, 0);
    p.MoveFrames = 3;
    p.Angle = c.target, p.AngleStart = c.start;
    SettlePictureTween(p, c.left, true);
    EXPECT_EQ(p.AngleStart, c.settled) << "a show";
    // The first settling has overwritten AngleStart, so it must be put back for the second.
    p.Angle = c.target, p.AngleStart = c.start;
    SettlePictureFreeMove(p, c.left);
    EXPECT_EQ(p.AngleStart, c.settled) << "a move to corners";
  }
}

TEST_F(PictureMoveTest, AMapLinkedPictureMovesInMapPixels) {
  PictureRecord p = Standing(50, 50);
  p.ScrollsWithMap = 1;
  p.WrapOffsetX = 64;
  // Position has no keep value by default: a move that names no x and y goes to (0, 0).
  MovePicture(p, {});
  EXPECT_EQ(p.X, 0) << "the map's origin, not the screen's corner";
  EXPECT_EQ(p.Y, 0);
  EXPECT_EQ(p.ScrollsWithMap, 1);
  EXPECT_EQ(p.WrapOffsetX, 64) << "the wrap offsets stay";
}

TEST_F(PictureMoveTest, APatternBeyondTheCellsIsReportedAndTheRunningTweenGoesOn) {
  PictureRecord p = Standing(0, 0);
  p.Number = 8;
  p.Patterns = {11, 12, 13, 14};
  p.MoveFramesLeft = p.MoveFrames = 6;
  MovePicture(p, {.x = 40, .pattern = 5, .frames = 20});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].message.find("8"), std::string::npos);
  EXPECT_EQ(p.Pattern, 5) << "the targets stay";
  EXPECT_EQ(p.X, 40);
  // The check comes after the settling and the targets but before the new length is stored. The
  // old tween thus keeps 5 of its 6 frames and carries the picture to the new target 40.
  EXPECT_EQ(p.MoveFrames, 6) << "the frames are not set";
  EXPECT_EQ(p.MoveFramesLeft, 5);
  // Window and string pictures have no cells to check.
  PictureRecord w = Standing(0, 0);
  w.IsWindow = 1;
  w.Patterns = {1};
  MovePicture(w, {.pattern = 9, .frames = 3});
  EXPECT_EQ(w.MoveFrames, 3);
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(PictureMoveTest, AStringPictureIsMeasuredAgainWhenItMoves) {
  PictureRecord p;
  p.Number = 4;
  ShowPictureText(p, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kPictureNeutralColour, 0, 0, 0, "Hi"});
  ASSERT_EQ(p.IsText, 1);
  const int32_t narrow = p.CellWidth;
  ASSERT_GT(narrow, 0);
  p.Text.SourceText = "Hi there, a longer text";
  EXPECT_EQ(p.CellWidth, narrow);
  // Changing the source text alone leaves the cell size as it was; the move measures the text
  // again, and the longer text gives a wider cell.
  MovePicture(p, {.x = 5, .y = 5, .pattern = 99, .frames = 4});
  EXPECT_GT(p.CellWidth, narrow);
  EXPECT_GT(p.CellHeight, 0);
  EXPECT_EQ(p.MoveFrames, 4) << "a string picture's pattern is not checked";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PictureMoveTest, ADelayedMoveIsQueuedAndRunsOnItsFrame) {
  PictureRecord p = Standing(0, 0);
  MovePicture(p, {.x = 30, .y = 40, .opacity = 100, .delay = 3, .relative = 1});
  ASSERT_EQ(p.DelayedCommands.size(), 1u);
  ExpectQueuedMove(p.DelayedCommands[0], 3, {.x = 30, .y = 40, .opacity = 100, .relative = 1});
  EXPECT_EQ(p.DelayedCommands[0].watchLine, "");
  EXPECT_EQ(p.X, 0);
  // An update that finds a delay above 0 lowers it, and one that finds 0 runs the command, so a
  // delay of 3 takes effect on the fourth update.
  for (int i = 0; i < 3; ++i) UpdatePicture(p);
  EXPECT_EQ(p.X, 0) << "3, 2, 1 frames left";
  UpdatePicture(p);
  EXPECT_EQ(p.X, 30) << "relative to where it stood";
  EXPECT_EQ(p.Y, 40);
  EXPECT_EQ(p.Opacity, 100);
  EXPECT_TRUE(p.DelayedCommands.empty());
}

TEST_F(PictureMoveTest, AFreeCornerPictureKeepsItsShapeAndCentresOnThePoint) {
  PictureRecord p = Standing(0, 0);
  p.FreeCorners = 1;
  p.CornerX = p.CornerXStart = {0, 40, 0, 40};
  p.CornerY = p.CornerYStart = {0, 0, 20, 20};
  MovePicture(p, {.x = 100, .y = 100, .frames = 10});
  // The corners span 0 to 40 by 0 to 20 with their centre at (20, 10); bringing that to (100, 100)
  // adds 80 to x and 90 to y.
  EXPECT_EQ(p.CornerX, (std::array<double, 4>{80, 120, 80, 120}));
  EXPECT_EQ(p.CornerY, (std::array<double, 4>{90, 90, 110, 110}));
  EXPECT_EQ(p.CornerXStart, (std::array<double, 4>{0, 40, 0, 40}));
  p.Opacity = 0, p.OpacityStart = 255;
  // Relative: every corner moves by (x, y) from where it stands; the running
  // tween (9 of 10 left after the step) settles the corners, not the opacity.
  MovePicture(p, {.x = 5, .y = -5, .frames = 10, .relative = 1});
  // With 9 of 10 left the first corner stands at 80 - 80 x 9 / 10 = 8 and 90 - 90 x 9 / 10 = 9;
  // the new targets add 5 and -5 to that.
  EXPECT_EQ(p.CornerXStart, (std::array<double, 4>{8, 48, 8, 48}));
  EXPECT_EQ(p.CornerYStart, (std::array<double, 4>{9, 9, 29, 29}));
  EXPECT_EQ(p.CornerX, (std::array<double, 4>{13, 53, 13, 53}));
  EXPECT_EQ(p.CornerY, (std::array<double, 4>{4, 4, 24, 24}));
  // Settled as in a plain move, it would read 229, from 255 x 9 / 10 truncated.
  EXPECT_EQ(p.OpacityStart, 255) << "left at its start value while a tween runs";
  EXPECT_EQ(p.X, 0) << "the position is the corners' business";
}

}  // namespace
}  // namespace narv::test
