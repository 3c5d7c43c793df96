// Pictures placed by four corner points: the free show and the free move,
// where they start from, what they keep and how they queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "data/basic_data.h"
#include "data/save_stream.h"
#include "interpreter/debug_watch.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_effects.h"
#include "pictures/picture_free.h"
#include "pictures/picture_list.h"
#include "pictures/picture_move.h"
#include "pictures/picture_property.h"
#include "pictures/picture_record.h"
#include "pictures/picture_save.h"
#include "pictures/picture_show.h"
#include "pictures/picture_steps.h"
#include "queued_picture_checks.h"
#include "pictures_fixture.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"

namespace narv::test {
namespace {

// Stands in the zoom and angle fields of the free shows below, so those values stay as the record
// has them unless the show itself resets them.
constexpr int32_t K = kPictureKeep;
constexpr int32_t kNeutral = kPictureNeutralColour;

using Corners = std::array<double, 4>;

// The corner points of a free show or move, top-left, top-right,
// bottom-left, bottom-right.
struct Points {
  // Points are written as x, y pairs, corner by corner. ShowFree and MoveFree regroup them into
  // the four x values followed by the four y values, which is the order the picture calls take.
  int32_t x0, y0, x1, y1, x2, y2, x3, y3;
};

// Each test starts at data version 320, above the 312 boundary that one test checks on both sides,
// and with two 64 x 32 files: a.png is a single grey cell, four.png is four cells of 16 x 32.
// TearDown clears the globals the tests change before the base fixture goes down.
class PictureFreeTest : public PicturesTest {
 protected:
  void SetUp() override {
    PicturesTest::SetUp();
    ResetMapGlobals();
    SetDataVersion(320);
    WriteCells("a.png", 64, 32, 64, 32, {0x808080});
    WriteCells("four.png", 64, 32, 16, 32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  }
  void TearDown() override {
    g_WatchedPictures.clear();
    ResetInterpreterHost();
    g_BasicData = BasicDataRecord();
    ResetMapGlobals();
    PicturesTest::TearDown();
  }
  // Starts from a fresh record, so nothing of an earlier version setting remains. The settings are
  // only ever grown, to make the version's index valid; the larger of the two sizes is used so
  // that a longer list is not cut.
  static void SetDataVersion(int version) {
    g_BasicData = BasicDataRecord();
    g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), kSettingDataVersion + 1), 0);
    g_BasicData.settings[kSettingDataVersion] = static_cast<int16_t>(version);
  }

  // The two zeros after the split are the position, which a free show is given but which does not
  // place the corners. Zoom and angle are passed as K, and a delay above 0 queues the show instead
  // of running it.
  static void ShowFree(PictureRecord& r, const Points& p, int32_t frames, const std::string& name = "a.png",
                       int32_t pattern = 1, int32_t blendAndFlags = 0, uint8_t relative = 0, int32_t delay = 0) {
    ShowPictureImageFree(
        r, {{{p.x0, p.x1, p.x2, p.x3}, {p.y0, p.y1, p.y2, p.y3}},
            {1, 1, 0, 0, pattern, 255, blendAndFlags, frames, K, K, K, 0, kNeutral, delay, relative, 0, name}});
  }
  // Only the frames, delay and relative fields are set; the other fields of the move keep the
  // defaults of their type.
  static void MoveFree(PictureRecord& r, const Points& p, int32_t frames, uint8_t relative = 0, int32_t delay = 0) {
    MovePictureFree(r, {{{p.x0, p.x1, p.x2, p.x3}, {p.y0, p.y1, p.y2, p.y3}},
                        {.frames = frames, .delay = delay, .relative = relative}});
  }
  // A picture of a.png shown normally at (x, y) with frames 0.
  static PictureRecord Shown(int32_t x, int32_t y, int32_t anchor = 0) {
    PictureRecord r;
    r.Number = 1;
    ShowPictureImage(r, {1, 1, x, y, 1, 255, 0, 0, 100, 100, 0, anchor, kNeutral, 0, 0, 0, "a.png"});
    return r;
  }
  // Corner k as this frame shows it.
  static double ShownX(const PictureRecord& r, size_t k) {
    // Blends by the frames left: all frames left gives the start, none left gives the target. From
    // 164 to 60 with 5 of 10 left this is 60 + 104 x 5 / 10 = 112. The two max calls treat a
    // negative count as arrived and keep a move of 0 frames from dividing by zero.
    return r.CornerX[k] + (r.CornerXStart[k] - r.CornerX[k]) * std::max(r.MoveFramesLeft, 0) / std::max(r.MoveFrames, 1);
  }
  static double ShownY(const PictureRecord& r, size_t k) {
    return r.CornerY[k] + (r.CornerYStart[k] - r.CornerY[k]) * std::max(r.MoveFramesLeft, 0) / std::max(r.MoveFrames, 1);
  }
};

// All four x values differ, and so do all four y values, so a swapped corner or axis shows up in
// the comparisons: x is 10, 60, 0, 50 and y is 5, 0, 40, 35.
const Points kSkewed{10, 5, 60, 0, 0, 40, 50, 35};

TEST_F(PictureFreeTest, AVisiblePictureTweensFromTheBoxItWasDrawnInToTheGivenCorners) {
  PictureRecord r = Shown(100, 50);
  // The draw is needed because the show takes its starting corners from the drawn box, not from
  // the position. Without it the start would be the default box checked at the end of this test.
  DrawPicture(r, 0);  // the box (100, 50)-(164, 82) of the last drawing
  ASSERT_EQ(r.DrawnRight, 164);
  ShowFree(r, kSkewed, 10);
  EXPECT_EQ(r.FreeCorners, 1);
  EXPECT_EQ(r.CornerXStart, (Corners{100, 164, 100, 164}));
  EXPECT_EQ(r.CornerYStart, (Corners{50, 50, 82, 82}));
  EXPECT_EQ(r.CornerX, (Corners{10, 60, 0, 50}));
  EXPECT_EQ(r.CornerY, (Corners{5, 0, 40, 35}));
  EXPECT_EQ(r.OpacityStart, 255) << "a visible picture does not fade in again";
  EXPECT_EQ(r.MoveFrames, 10);
  // Each update takes one frame off, so five of ten leave the tween half-way: corner 1 at x 112
  // and corner 3 at y 58.5. Both are exact in a double, which is why plain equality is enough.
  for (int i = 0; i < 5; ++i) UpdatePicture(r);
  EXPECT_EQ(ShownX(r, 1), (164 + 60) / 2.0);
  EXPECT_EQ(ShownY(r, 3), (82 + 35) / 2.0);
  for (int i = 0; i < 5; ++i) UpdatePicture(r);
  EXPECT_EQ(ShownX(r, 0), 10);
  EXPECT_EQ(ShownY(r, 2), 40);

  // A picture shown but never drawn starts from the default drawn box.
  PictureRecord undrawn = Shown(100, 50);
  ShowFree(undrawn, kSkewed, 10);
  EXPECT_EQ(undrawn.CornerXStart, (Corners{-100, -100, -100, -100}));
  EXPECT_EQ(undrawn.CornerYStart, (Corners{-100, -100, -100, -100}));
}

// With no picture to start from, start and target corners are made equal, so the 20 frames only
// carry the opacity from 0 to 255.
TEST_F(PictureFreeTest, AnEmptyRecordIsPutAtItsCornersAtOnceAndFadesIn) {
  PictureRecord r;
  r.Number = 2;
  ShowFree(r, kSkewed, 20);
  EXPECT_NE(r.Image, 0);
  EXPECT_EQ(r.Name, "a.png");
  EXPECT_EQ(r.FreeCorners, 1);
  EXPECT_EQ(r.CornerXStart, r.CornerX) << "no motion";
  EXPECT_EQ(r.CornerYStart, r.CornerY);
  EXPECT_EQ(r.CornerX, (Corners{10, 60, 0, 50}));
  EXPECT_EQ(r.OpacityStart, 0);
  EXPECT_EQ(r.Opacity, 255);
  EXPECT_EQ(r.CellWidth, 64);

  // The free show takes the source of an image file, with its split.
  PictureRecord split;
  split.Number = 3;
  // Splitting 64 pixels by 4 gives cells 16 wide, and pattern 3 is within the four cells.
  ShowPictureImageFree(
      split, {{{0, 10, 0, 10}, {0, 0, 10, 10}}, {4, 1, 0, 0, 3, 255, 0, 0, K, K, K, 0, kNeutral, 0, 0, 0, "four.png"}});
  EXPECT_EQ(split.Patterns.size(), 4u);
  EXPECT_EQ(split.CellWidth, 16);
  EXPECT_EQ(split.Pattern, 3);
}

TEST_F(PictureFreeTest, FromDataVersion312AFreeShowPutsThePictureUprightAtFullSize) {
  struct Case {
    int version;
    int32_t angle;
    double zoomX, zoomY;
  };
  // The two versions sit on either side of the boundary. At 312 the show sets angle 0 and zoom 100
  // although it was passed K; at 311 the same K leaves the 450, 150 and 50 of the first show
  // alone.
  for (const Case c : {Case{312, 0, 100, 100}, Case{311, 450, 150, 50}}) {
    SCOPED_TRACE(c.version);
    SetDataVersion(c.version);
    PictureRecord r;
    r.Number = 1;
    ShowPictureImage(r, {1, 1, 10, 10, 1, 255, 0, 0, 150, 50, 450, 0, kNeutral, 0, 0, 0, "a.png"});
    ShowFree(r, kSkewed, 0);
    EXPECT_EQ(r.Angle, c.angle);
    EXPECT_EQ(r.ZoomX, c.zoomX);
    EXPECT_EQ(r.ZoomY, c.zoomY);
  }
}

TEST_F(PictureFreeTest, AMapLinkedFreeShowStoresEveryCornerInMapPixels) {
  // The display position counts four units to a pixel, so 400 and 80 shift the corners by 100 and
  // 20: the first point (10, 5) is stored as (110, 25).
  g_MapState.displayX = 400;  // 100 pixels
  g_MapState.displayY = 80;   // 20 pixels
  PictureRecord r;
  r.Number = 1;
  ShowFree(r, kSkewed, 0, "a.png", 1, kPictureMapLinked);
  EXPECT_EQ(r.ScrollsWithMap, 1);
  EXPECT_EQ(r.CornerX, (Corners{110, 160, 100, 150}));
  EXPECT_EQ(r.CornerY, (Corners{25, 20, 60, 55}));
  // Property 13 is the x of the first corner and 20 the y of the last. The map offset is taken off
  // again: 110 - 100 = 10 and 55 - 20 = 35.
  EXPECT_EQ(GetPictureProperty(r, 13), 10) << "answered in screen coordinates";
  EXPECT_EQ(GetPictureProperty(r, 20), 35);

  // Shown again relatively and still map-linked: the offsets are not added
  // a second time, each point is added to its corner.
  ShowFree(r, {1, 2, 1, 2, 1, 2, 1, 2}, 0, "a.png", 1, kPictureMapLinked, 1);
  EXPECT_EQ(r.CornerX, (Corners{111, 161, 101, 151}));
  EXPECT_EQ(r.CornerY, (Corners{27, 22, 62, 57}));

  // A screen picture that becomes map-linked by a relative show: every
  // corner gets the offset, not only the first one.
  PictureRecord screen;
  screen.Number = 2;
  ShowFree(screen, {0, 0, 10, 0, 0, 10, 10, 10}, 0);
  UpdatePicture(screen);
  // Both the point and the map offset are added here, since the stored corners were still in
  // screen pixels: corner 1 goes from (10, 0) to 10 + 1 + 100 = 111 and 0 + 1 + 20 = 21.
  ShowFree(screen, {1, 1, 1, 1, 1, 1, 1, 1}, 0, "a.png", 1, kPictureMapLinked, 1);
  EXPECT_EQ(screen.ScrollsWithMap, 1);
  EXPECT_EQ(screen.CornerX, (Corners{101, 111, 101, 111}));
  EXPECT_EQ(screen.CornerY, (Corners{21, 21, 31, 31}));
}

TEST_F(PictureFreeTest, AFreeShowOfTheSameFileAgainTweensFromTheCornersShownNow) {
  PictureRecord r;
  r.Number = 1;
  ShowFree(r, {0, 0, 100, 0, 0, 100, 100, 100}, 0);
  UpdatePicture(r);
  ShowFree(r, {100, 100, 200, 100, 100, 200, 200, 200}, 10);
  // Set by hand instead of running updates. With 5 left corner 0 would stand at 50, but the next
  // show takes one frame off before it reads the corners, giving 100 - 100 x 4 / 10 = 60.
  r.MoveFramesLeft = 5;  // half-way there
  ShowFree(r, {0, 0, 10, 0, 0, 10, 10, 10}, 10);
  // The hand-over lowers the frames left first: 4 of 10 to go.
  EXPECT_EQ(r.CornerXStart, (Corners{60, 160, 60, 160}));
  EXPECT_EQ(r.CornerX, (Corners{0, 10, 0, 10}));
}

TEST_F(PictureFreeTest, APatternTooLargeIsReportedAndLeavesAPictureNotFreeButWithItsNewCorners) {
  PictureRecord r = Shown(0, 0);
  ShowPictureImage(r, {4, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, 0, 0, "four.png"});
  // Empties the list so that the count below covers the free show alone.
  reports_.clear();
  // Pattern 5 does not exist in a file of four cells. The corners are already written when the
  // pattern is refused, while the free flag and the 30 frames come later and are not reached.
  ShowFree(r, kSkewed, 30, "four.png", 5);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].message.find("5"), std::string::npos) << reports_[0].message;
  EXPECT_EQ(r.FreeCorners, 0);
  EXPECT_EQ(r.CornerX, (Corners{10, 60, 0, 50}));
  EXPECT_EQ(r.MoveFrames, 0) << "the frames are not set";

  // A missing file refuses the show and erases the picture.
  PictureRecord missing = Shown(0, 0);
  ShowFree(missing, kSkewed, 0, "none.png");
  EXPECT_EQ(missing.Erased, 1);
  EXPECT_EQ(missing.FreeCorners, 0);
}

// No case here draws the picture first: unlike the free show, the free move works out the current
// box itself, from position, anchor, zoom and screen scale.
TEST_F(PictureFreeTest, AFreeMoveStartsFromTheBoxThePictureCoversNow) {
  struct Case {
    const char* what;
    int32_t anchor;
    int scale;
    double zoom;
    Corners x, y;
  };
  // a.png is 64 x 32; at zoom 99.375 it covers x 100.0 to 163.6.
  for (const Case& c : {
           // The anchor lies in the middle of the bottom edge, so the box runs 32 to each side of
           // x 100 and 32 up from y 100. In the other two cases the width is 64 x 0.99375 = 63.6
           // and the height 31.8; the edges 163.6 and 131.8 come out as 164 and 132 at scale 1,
           // and as 163 and 131 at scale 2.
           Case{"bottom-centre at (100, 100)", 6, 1, 100, {68, 132, 68, 132}, {68, 68, 100, 100}},
           Case{"a fractional edge at scale 1", 0, 1, 99.375, {100, 164, 100, 164}, {100, 100, 132, 132}},
           Case{"a fractional edge at scale 2", 0, 2, 99.375, {100, 163, 100, 163}, {100, 100, 131, 131}},
       }) {
    SCOPED_TRACE(c.what);
    g_RunSettings.screenScale = c.scale;
    PictureRecord r = Shown(100, 100, c.anchor);
    // Start and target zoom are set together, so no tween can mix the old 100 into the box.
    r.ZoomX = r.ZoomXStart = r.ZoomY = r.ZoomYStart = c.zoom;
    MoveFree(r, kSkewed, 10);
    EXPECT_EQ(r.CornerXStart, c.x);
    EXPECT_EQ(r.CornerYStart, c.y);
    // The box worked out by the move is also stored as the drawn box, although nothing was drawn.
    EXPECT_EQ(r.DrawnLeft, c.x[0]);
    EXPECT_EQ(r.DrawnBottom, c.y[3]);
    EXPECT_EQ(r.CornerX, (Corners{10, 60, 0, 50}));
    EXPECT_EQ(r.FreeCorners, 1);
    EXPECT_EQ(r.MoveFrames, 10);
  }
  g_RunSettings.screenScale = 1;

  // While a move runs, the box is where the tween has brought it.
  PictureRecord moving = Shown(0, 0);
  MovePicture(moving, {.x = 100, .frames = 10});
  for (int i = 0; i < 5; ++i) UpdatePicture(moving);
  // An ordinary move is read at its present count: 5 of 10 frames left put x at 50 and the right
  // edge at 114. No frame is taken off first, as happens between two free moves.
  MoveFree(moving, kSkewed, 10);
  EXPECT_EQ(moving.CornerXStart, (Corners{50, 114, 50, 114})) << "the box of this frame, 5 of 10 frames left";
}

TEST_F(PictureFreeTest, RelativeFreeMovesAddEachPointToItsCorner) {
  PictureRecord r;
  r.Number = 1;
  ShowFree(r, kSkewed, 0);
  UpdatePicture(r);
  // Each pair goes to its own corner: the third pair (5, 6) takes the corner (0, 40) to (5, 46).
  MoveFree(r, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1);
  EXPECT_EQ(r.CornerX, (Corners{11, 63, 5, 57}));
  EXPECT_EQ(r.CornerY, (Corners{7, 4, 46, 43}));
  // Two in a row with frames: the second one starts one frame into the first.
  MoveFree(r, {10, 0, 10, 0, 10, 0, 10, 0}, 10, 1);
  MoveFree(r, {10, 0, 10, 0, 10, 0, 10, 0}, 10, 1);
  EXPECT_EQ(r.CornerXStart[0], 12) << "11 + 10 x 1 / 10";
  // The second move adds its 10 to the 12 where the corner stands, not to the 21 the first move
  // was heading for, so the unfinished part of the first move is lost.
  EXPECT_EQ(r.CornerX[0], 22);
}

// These two kinds have no free corners: a free move sets X and Y from the first point, drops the
// other three points and leaves FreeCorners at 0. The frames still apply, as the text shows.
TEST_F(PictureFreeTest, StringAndWindowPicturesMoveTheirPositionToTheFirstPoint) {
  PictureRecord window;
  window.Number = 1;
  ShowPictureImage(window, {80, 40, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, 0, 4, "<SQUARE>"});
  UpdatePicture(window);
  MoveFree(window, kSkewed, 0);
  EXPECT_EQ(window.X, 10);
  EXPECT_EQ(window.Y, 5);
  EXPECT_EQ(window.FreeCorners, 0);

  PictureRecord text;
  text.Number = 2;
  // The record is made a text by its flags alone, without any show.
  text.IsText = 1;
  text.NoImage = 0;
  MoveFree(text, kSkewed, 4);
  EXPECT_EQ(text.X, 10);
  EXPECT_EQ(text.Y, 5);
  EXPECT_EQ(text.FreeCorners, 0);
  EXPECT_EQ(text.MoveFrames, 4);
}

TEST_F(PictureFreeTest, DelayedFreeShowsAndMovesQueueTheirArgumentsAndRunWhenDue) {
  PictureRecord r;
  r.Number = 1;
  ShowFree(r, kSkewed, 0);
  UpdatePicture(r);
  // The delay is the 3 before the relative flag. In the queued command it is kept apart and the
  // arguments hold 0, so the command runs instead of queueing itself again when it falls due.
  ShowPictureImageFree(
      r, {{{1, 3, 5, 7}, {2, 4, 6, 8}}, {1, 1, 0, 0, 1, 200, 256, 9, K, K, K, 6, kNeutral, 3, 1, 0, "four.png"}});
  MovePictureFree(r, {{{11, 13, 15, 17}, {12, 14, 16, 18}},
                      {.pattern = 1, .opacity = 128, .blend = 2, .colour = kNeutral, .delay = 2}});
  ASSERT_EQ(r.DelayedCommands.size(), 2u);
  ExpectQueuedFreeShow(r.DelayedCommands[0], 3,
                       {{{1, 3, 5, 7}, {2, 4, 6, 8}}, {1, 1, 0, 0, 1, 200, 256, 9, K, K, K, 6, kNeutral, 0, 1, 0, "four.png"}});
  ExpectQueuedFreeMove(
      r.DelayedCommands[1], 2,
      {{{11, 13, 15, 17}, {12, 14, 16, 18}}, {.pattern = 1, .opacity = 128, .blend = 2, .colour = kNeutral}});
  EXPECT_EQ(r.DelayedCommands[0].watchLine, "");
  EXPECT_EQ(r.DelayedCommands[1].watchLine, "");
  EXPECT_EQ(r.CornerX, (Corners{10, 60, 0, 50})) << "nothing changes before they fall due";

  // A delay of 2 runs out on the third update and a delay of 3 on the fourth, so the move
  // overtakes the show that was queued before it.
  for (int i = 0; i < 3; ++i) UpdatePicture(r);
  EXPECT_EQ(r.CornerX, (Corners{11, 13, 15, 17})) << "the move fell due on the third update";
  EXPECT_EQ(r.Opacity, 128);
  EXPECT_EQ(r.Name, "a.png") << "the show has not run yet";
  UpdatePicture(r);
  EXPECT_EQ(r.DelayedCommands.size(), 0u);
  EXPECT_EQ(r.Name, "four.png");
  EXPECT_EQ(r.ScrollsWithMap, 1);
  EXPECT_EQ(r.Anchor, 6);
  // The waiting show is relative to the corners at the time it runs: 11 + 1, 13 + 3, 15 + 5 and 17
  // + 7. It is map-linked too, but this test leaves the map where the fixture reset it, so no
  // offset appears.
  EXPECT_EQ(r.CornerX, (Corners{12, 16, 20, 24})) << "relative to the corners the move left";
  EXPECT_EQ(r.MoveFrames, 9);
}

TEST_F(PictureFreeTest, InTestPlayADelayedFreeShowOrMoveKeepsTheWatchLineOfItsKind) {
  g_RunSettings.testPlay = 1;
  struct OpenDebugWindow : InterpreterShellHost {
    bool DebugWindowOpen() override { return true; }
  };
  // Static because the host is still registered when the test body ends; TearDown resets it only
  // after the locals are gone.
  static OpenDebugWindow s_open;
  SetInterpreterShellHost(&s_open);
  // Together with test play and the open debug window this gives the queued commands a watch line;
  // the test above, without these, finds the lines empty.
  g_WatchedPictures = {1};
  PictureRecord r;
  r.Number = 1;
  ShowFree(r, kSkewed, 0, "a.png", 1, 0, 0, 2);
  MoveFree(r, kSkewed, 0, 0, 2);
  ASSERT_EQ(r.DelayedCommands.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<PictureFreeShow>(r.DelayedCommands[0].command));
  EXPECT_TRUE(std::holds_alternative<PictureFreeMove>(r.DelayedCommands[1].command));
  EXPECT_NE(r.DelayedCommands[0].watchLine.find("<New/"), std::string::npos) << r.DelayedCommands[0].watchLine;
  EXPECT_NE(r.DelayedCommands[1].watchLine.find("<Move/"), std::string::npos) << r.DelayedCommands[1].watchLine;
}

TEST_F(PictureFreeTest, AFreeCornerPictureReadFromASaveWhileItMovesStandsAtItsCorners) {
  PictureRecord r;
  r.Number = 1;
  ShowFree(r, kSkewed, 0);
  UpdatePicture(r);
  MoveFree(r, {0, 0, 20, 0, 0, 20, 20, 20}, 30);
  UpdatePicture(r);
  SaveWriter out;
  ASSERT_TRUE(WritePictureSave(r, out));
  SaveReader in(out.Bytes());
  PictureRecord back;
  // One update leaves 29 of the 30 frames, and that count survives the save. Since the starts are
  // set to the targets on reading, the remaining frames move nothing.
  ASSERT_TRUE(ReadPictureSave(back, in, false));
  EXPECT_EQ(back.FreeCorners, 1);
  EXPECT_EQ(back.MoveFramesLeft, 29);
  EXPECT_EQ(back.CornerX, (Corners{0, 20, 0, 20}));
  EXPECT_EQ(back.CornerXStart, back.CornerX) << "the save holds no corner starts";
  EXPECT_EQ(back.CornerYStart, back.CornerY);
}

TEST_F(PictureFreeTest, CornersFarOffTheScreenAreDrawnAtAnyScreenScale) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    g_RunSettings.screenScale = scale;
    PictureRecord r;
    r.Number = 1;
    // The value itself fits in 32 bits, but the width between the corners is 4,000,000,000, and so
    // is the value doubled for scale 2. Both are beyond a signed 32-bit integer, so the drawing
    // must not compute them in one.
    constexpr int32_t kFar = 2'000'000'000;
    ShowFree(r, {-kFar, -kFar, kFar, -kFar, -kFar, kFar, kFar, kFar}, 0);
    DrawPicture(r, 1);
    EXPECT_EQ(r.DrawnCornerX[3], kFar);
    ShowFree(r, {0, 0, kFar, 1, 0, 2, kFar, 3}, 0);
    DrawPicture(r, 1);
    EXPECT_EQ(GetPictureProperty(r, 15), kFar);
  }
  g_RunSettings.screenScale = 1;
}

// Reads the back buffer, so it must follow the drawing, and masks off the top byte to compare
// colour alone.
uint32_t ScreenPixel(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }

TEST_F(PictureFreeTest, AFreeCornerPictureIsColouredAsAPictureOnItsPosition) {
  // The same grey picture over the whole 64 x 48 screen, on its position
  // and on its corners, reddened (colour 200, 100, 100) and then flashed
  // blue: both draws give the same pixels.
  const auto drawn = [&](bool corners, int32_t flash) {
    PictureRecord r;
    r.Number = 1;
    if (corners) {
      ShowFree(r, {0, 0, 64, 0, 0, 48, 64, 48}, 0);
    } else {
      // Zoom 150 stretches the height of 32 to 48, so this picture covers the same 64 x 48 as the
      // four corners above.
      ShowPictureImage(r, {1, 1, 0, 0, 1, 255, 0, 0, 100, 150, 0, 0, kNeutral, 0, 0, 0, "a.png"});
    }
    MovePicture(r, {.colour = 200 * 65536 + 100 * 256 + 100, .relative = 1});  // relative: stays
    if (flash) StartPictureEffect(r, 0, 100, 100, flash, 10);
    // Clears what the previous call of the lambda drew, so each sample comes from one picture
    // only.
    DxClearDrawScreen();
    DrawPicture(r, 1);
    return std::array<uint32_t, 2>{ScreenPixel(10, 10), ScreenPixel(50, 40)};
  };
  for (int32_t flash : {0, 200}) {
    SCOPED_TRACE(flash);
    const std::array<uint32_t, 2> plain = drawn(false, flash), free = drawn(true, flash);
    EXPECT_EQ(free, plain);
    // Guards against both draws agreeing because neither was coloured: the grey of the file has
    // red 0x80, and the tint must lift it above that.
    EXPECT_GT((plain[0] >> 16) & 0xFF, 0x80u) << std::hex << plain[0];
  }
}

TEST_F(PictureFreeTest, AShowOfTheCommandRangeMakesFreeCornerPictures) {
  // The range includes both ends, and the records 4, 5 and 6 are created by the call. They lie in
  // order of number, so picture 5 is at index 1.
  ShowFreePictures(
      4, 6, {{{0, 20, 0, 20}, {0, 0, 20, 20}}, {1, 1, 0, 0, 1, 255, 0, 0, K, K, K, 0, kNeutral, 0, 0, 0, "a.png"}});
  ASSERT_EQ(g_PictureList.Records.size(), 3u);
  for (const PictureRecord& r : g_PictureList.Records) {
    EXPECT_EQ(r.FreeCorners, 1) << r.Number;
    EXPECT_EQ(r.CornerX, (Corners{0, 20, 0, 20}));
  }
  EXPECT_EQ(g_PictureList.Records[2].Number, 6);
  EXPECT_EQ(FindPictureIndex(5), 1);
}

}  // namespace
}  // namespace narv::test
