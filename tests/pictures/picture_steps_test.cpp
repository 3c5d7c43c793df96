/*
 * Steps picture records frame by frame and checks what each update changes: queued commands,
 * erases, tweens, typed text, effect counters, shakes and pattern animations. Most tests fill the
 * fields of a bare record by hand, with no file loaded, then call the update a set number of
 * times. Delays, tweens and typing follow the frame step from the run settings, while the effect
 * counters move by one per update. Commands given with a delay wait in the record's queue, and a
 * later update carries them out on that same record.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "interpreter/interpreter_host.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_text.h"
#include "pictures_fixture.h"
#include "queued_picture_checks.h"
#include "platform/dx_images.h"

namespace narv::test {
namespace {

using PictureStepsTest = PicturesTest;

// An entry runs in the first update that finds its count at 0 or below; otherwise the count is
// lowered by the frame step. A delay of 3 goes 3, 2, 1, 0 and runs in the fourth update at step 1,
// and goes 3, 1, -1 and runs in the third at step 2.
TEST_F(PictureStepsTest, ADelayedEraseRunsWhenItsFramesHaveGone) {
  for (const int step : {1, 2}) {
    SCOPED_TRACE(step);
    g_RunSettings.frameStep = step;
    PictureRecord p;
    p.Image = 4;
    ErasePicture(p, 0, 3, 0x1000000);
    ASSERT_EQ(p.DelayedCommands.size(), 1u);
    ExpectQueuedErase(p.DelayedCommands[0], 3, 0, 0x1000000);
    EXPECT_EQ(p.DelayedCommands[0].watchLine, "");
    EXPECT_EQ(p.Image, 4) << "a delay only queues";
    int updates = 0;
    // The limit of ten turns a picture that is not erased into a failed check instead of an
    // endless loop.
    while (!p.Erased && updates < 10) {
      UpdatePicture(p);
      ++updates;
    }
    EXPECT_EQ(updates, step == 1 ? 4 : 3);
    EXPECT_TRUE(p.DelayedCommands.empty());
  }
}

TEST_F(PictureStepsTest, AnEraseOverFramesReleasesThePictureWhenItEnds) {
  PictureRecord p;
  p.Number = 6;
  p.Name = "a.png";
  p.Image = 9;
  p.ColorR = 10;
  // 6,579,300 is 0x646464, or 100 in each colour part, which converts to the neutral 0. The old
  // colour 10 becomes the start, so the tint fades along with the erase.
  ErasePicture(p, 10, 0, 6'579'300);
  EXPECT_EQ(p.EraseAfterMove, 1);
  EXPECT_EQ(p.MoveFramesLeft, 10);
  EXPECT_EQ(p.MoveFrames, 10);
  EXPECT_EQ(p.ColorRStart, 10);
  EXPECT_EQ(p.ColorR, 0) << "the colour 100, 100, 100";
  ErasePicture(p, 3, 0, 0);
  EXPECT_EQ(p.MoveFramesLeft, 10) << "a second erase while one runs is ignored";
  ErasePicture(p, 3, 2, 0);
  EXPECT_EQ(p.DelayedCommands.size(), 1u) << "one with a delay is queued all the same";
  // The queued erase falls due in the third of these updates and is ignored because the first one
  // is still running. Had it taken effect with its 3 frames, the picture would be gone before the
  // ninth update.
  for (int i = 0; i < 9; ++i) UpdatePicture(p);
  EXPECT_EQ(p.Erased, 0);
  // The tenth update brings the frames to 0, and the erase completes in that same update.
  UpdatePicture(p);
  EXPECT_EQ(p.Erased, 1);
  EXPECT_EQ(p.NoImage, 1);
  EXPECT_EQ(p.Image, 0);
  // The image is not freed here: its name joins the cache's waiting list, with this picture as the
  // last user.
  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("a.png"), 1u);
  EXPECT_EQ(g_PictureImageCache.LastUser["a.png"], 6);

  struct Case {
    int32_t colour;
    int32_t r, g, b;
  };
  // Each colour part becomes (value - 100) x 2.55 truncated, so 150, 100, 50 gives 127, 0, -127. A
  // value from 0x1000000 up lies outside the 24 colour bits and leaves the tint alone, whatever
  // its lower bits hold.
  for (const Case c : {Case{150 * 65536 + 100 * 256 + 50, 127, 0, -127}, Case{0x1000000 + 6'579'300, 7, 8, 9}}) {
    PictureRecord q;
    q.ColorR = 7, q.ColorG = 8, q.ColorB = 9;
    ErasePicture(q, 0, 0, c.colour);
    EXPECT_EQ(q.ColorR, c.r);
    EXPECT_EQ(q.ColorG, c.g);
    EXPECT_EQ(q.ColorB, c.b);
    EXPECT_EQ(q.Erased, 1) << "no frames: erased at once";
    // A picture without a name has nothing to hand back, so no empty entry may appear in the
    // waiting list.
    EXPECT_TRUE(g_PictureImageCache.PendingRelease.count("") == 0);
  }
}

TEST_F(PictureStepsTest, TheTweenCountsDownByTheFrameStep) {
  g_RunSettings.frameStep = 2;
  PictureRecord p;
  // The count goes 5, 3, 1, -1 and then stays. With a step of 2 it passes over 0, so code that
  // waits for the end must not test for exactly 0.
  p.MoveFramesLeft = p.MoveFrames = 5;
  UpdatePicture(p);
  EXPECT_EQ(p.MoveFramesLeft, 3);
  UpdatePicture(p);
  UpdatePicture(p);
  UpdatePicture(p);
  EXPECT_EQ(p.MoveFramesLeft, -1) << "never below -1 without an erase";
}

TEST_F(PictureStepsTest, ReturningToTheSharedImageDropsThePrivateCopy) {
  PictureRecord p;
  p.Image = 3;
  p.Patterns = {4};
  p.Filters = {{0, 10}};
  // Without a private image there is nothing to return from, so even the filter list stays.
  RestorePictureSharedImage(p);
  EXPECT_EQ(p.Image, 3) << "a shared picture is left alone";
  EXPECT_EQ(p.Filters.size(), 1u);

  const int shared = DxCreateScreenImage(4, 4, 1);
  const int own = DxCreateScreenImage(4, 4, 1);
  // The cell is a separate handle cut from the private image, so both handles have to be deleted.
  const int cell = DxCreateSubImage(0, 0, 2, 2, own);
  p.SharedImage = shared;
  p.SharedPatterns = {shared};
  p.PrivateImage = own;
  p.Image = own;
  p.Patterns = {cell};
  // The release first goes back to the shared image, which deletes the private image and its cells
  // and clears the filters, and then lets go of the shared one. Without the first step the private
  // handles would be lost.
  ReleasePictureImage(p);
  EXPECT_FALSE(ImageAlive(own));
  EXPECT_FALSE(ImageAlive(cell));
  EXPECT_TRUE(ImageAlive(shared)) << "the shared image is the cache's";
  EXPECT_EQ(p.Patterns, std::vector<int32_t>{shared});
  EXPECT_EQ(p.PrivateImage, -1);
  EXPECT_EQ(p.SharedImage, -1);
  EXPECT_TRUE(p.Filters.empty());
  EXPECT_EQ(p.Image, 0) << "then released";
}

TEST_F(PictureStepsTest, AStringPictureTypesOutAtItsSpeed) {
  g_RunSettings.frameStep = 2;
  PictureRecord p;
  p.IsText = 1;
  // 60 characters per 30 frames is 2 a frame. A step of 2 frames adds 4, taking the position from
  // 1 to 5.
  p.Text.TypingSpeed = 60;
  p.Text.TypePos = 1;
  UpdatePicture(p);
  EXPECT_EQ(p.Text.PrevTypePos, 1);
  EXPECT_EQ(p.Text.TypePos, 5) << "two frames of 60 per 30 frames";
  // While a wait runs, typing stands still and the wait drops by the frame step: 3 - 2 = 1.
  p.Text.WaitFrames = 3;
  UpdatePicture(p);
  EXPECT_EQ(p.Text.TypePos, 5);
  EXPECT_EQ(p.Text.WaitFrames, 1);
}

TEST_F(PictureStepsTest, DueEntriesRunInTheOrderTheyWereQueued) {
  PictureRecord p;
  p.Number = 2;
  p.X = p.XStart = 0;
  p.MoveFramesLeft = -1;
  // Both due in the second update: the erase after the move, by queue order.
  p.DelayedCommands = {{1, PictureMove{.x = 70}, ""},
                       {1, PictureErase{5, kPictureKeepColour}, ""},
                       {4, PictureErase{0, kPictureKeepColour}, ""}};
  // This update only lowers the counts: 1, 1 and 4 become 0, 0 and 3.
  UpdatePicture(p);
  EXPECT_EQ(p.DelayedCommands.size(), 3u) << "none is due yet";
  EXPECT_EQ(p.X, 0);
  UpdatePicture(p);
  EXPECT_EQ(p.X, 70);
  EXPECT_EQ(p.EraseAfterMove, 1);
  EXPECT_EQ(p.MoveFrames, 5) << "the erase came second and set its frames";
  ASSERT_EQ(p.DelayedCommands.size(), 1u);
  // The entry that was not due stays queued, its count lowered once per update from 4 to 2.
  ExpectQueuedErase(p.DelayedCommands[0], 2, 0, kPictureKeepColour);
}

TEST_F(PictureStepsTest, ADelayedTextShowRunsOnItsFrame) {
  PictureRecord p;
  p.Number = 3;
  // The 2 after the colour is the delay. The position 10, 20 is checked once the queued show has
  // run.
  ShowPictureText(p, {1, 1, 10, 20, 1, 255, 0, 0, 100, 100, 0, 0, kPictureNeutralColour, 2, 0, 0, "Hi"});
  ASSERT_EQ(p.DelayedCommands.size(), 1u);
  // Text and image shows wait in the same queue, and the kind held by the entry decides which of
  // them runs later.
  EXPECT_TRUE(std::holds_alternative<PictureTextShow>(p.DelayedCommands[0].command)) << "the text kind";
  UpdatePicture(p);
  UpdatePicture(p);
  EXPECT_EQ(p.IsText, 0) << "2, 1 frames left";
  UpdatePicture(p);
  EXPECT_EQ(p.IsText, 1);
  EXPECT_EQ(p.X, 10);
  EXPECT_EQ(p.Y, 20);
  EXPECT_TRUE(p.DelayedCommands.empty());
}

TEST_F(PictureStepsTest, EffectCountersAdvanceByOneWhateverTheFrameStep) {
  g_RunSettings.frameStep = 2;
  PictureRecord p;
  // The counts are set close to their ends so that one update reaches the edge cases. ShiftLeft is
  // already 0 and must stay there.
  p.FlashLeft = 2, p.GlowLeft = 1, p.ToneLeft = 3, p.ShiftLeft = 0;
  p.FocusLeft = 1, p.FocusZoom = 150, p.FocusZoomStart = 100;
  // 5 + 1 reaches 2 x 3 = 6, so the counter returns to 0.
  p.BlinkPeriod = 3, p.BlinkMode = 0, p.BlinkCounter = 5;
  // The counter runs downwards: 0 - 1 reaches minus the pause of 1, so it starts again at 2 x the
  // period, which is 4.
  p.SwellPeriod = 2, p.SwellPause = 1, p.SwellCounter = 0;
  p.PivotLeft = 1, p.PivotX = 4, p.PivotY = 5;
  p.ScaleLeft = 0, p.ScaleX = 100, p.ScaleY = 100;
  p.TurnLeft = 1, p.TurnAngle = 0, p.FadeLeft = 0, p.FadeOffset = 0;
  UpdatePicture(p);
  EXPECT_EQ(p.FlashLeft, 1);
  EXPECT_EQ(p.GlowLeft, 0);
  EXPECT_EQ(p.ToneLeft, 2);
  EXPECT_EQ(p.ShiftLeft, 0) << "never below 0";
  EXPECT_EQ(p.FocusLeft, 0);
  EXPECT_EQ(p.FocusZoomStart, 150) << "the zoom about a point has arrived";
  EXPECT_EQ(p.BlinkCounter, 0) << "mode 0 counts round 2 x the period";
  EXPECT_EQ(p.SwellCounter, 4) << "at minus the pause the swell starts again";
  EXPECT_EQ(p.PivotXStart, 4);
  EXPECT_EQ(p.PivotYStart, 5);
  EXPECT_EQ(p.PivotActive, 1) << "an offset stays active while it is not 0";
  EXPECT_EQ(p.ScaleActive, 0) << "an ended extra zoom of 100 is switched off";
  EXPECT_EQ(p.TurnFadeActive, 0) << "off once both are back at 0";
  // In this mode the round is half as long: 2 + 1 reaches the period of 3 and gives 0.
  p.BlinkMode = 1;
  p.BlinkCounter = 2;
  UpdatePicture(p);
  EXPECT_EQ(p.BlinkCounter, 0) << "mode 1 counts round the period";
  EXPECT_EQ(p.SwellCounter, 3);
  EXPECT_EQ(p.PivotActive, 1) << "an ended offset of (4, 5) stays on";
}

TEST_F(PictureStepsTest, ShakesStopAfterTheirSwingsUnlessCountedFromAHundredThousand) {
  struct Case {
    int32_t count;
    int updatesToStop;  // -1 never
  };
  // Counts from 100,000 up shake without end. 100,001 is tested beside the limit because a swing
  // that used up one or more must not carry the count below 100,000, where it would begin to run
  // out.
  for (const Case c : {Case{4, 7}, Case{100'000, -1}, Case{100'001, -1}}) {
    SCOPED_TRACE(c.count);
    PictureRecord p;
    p.ShakeCount = c.count;
    p.ShakeInterval = 1;
    p.ShakeCounter = 1;
    int updates = 0;
    // A thousand updates stand for an endless shake; the check below turns a count that is still
    // above 0 into -1.
    while (p.ShakeCount > 0 && updates < 1000) {
      UpdatePicture(p);
      ++updates;
    }
    EXPECT_EQ(p.ShakeCount > 0 ? -1 : updates, c.updatesToStop);
    if (c.count >= 100'000) {
      EXPECT_GE(p.ShakeCount, 100'000);
    }
  }
}

TEST_F(PictureStepsTest, PatternAnimationsByMode) {
  struct Case {
    int32_t mode, first, last;
    std::vector<int32_t> patterns;  // AnimPattern after every second update
  };
  // Mode 2 turns round at either end without showing the end pattern twice. When first is greater
  // than last, the same modes run downwards.
  const Case cases[] = {
      {2, 1, 3, {2, 3, 2, 1, 2, 3}},   // there and back
      {1, 1, 3, {2, 3, 1, 2, 3, 1}},   // loop
      {0, 1, 3, {2, 3, 3, 3, 3, 3}},   // once, then it ends
      {2, 3, 1, {2, 1, 2, 3, 2, 1}},   // backwards
      {7, 1, 3, {1, 1, 1, 1, 1, 1}},   // unknown mode
  };
  for (const Case& c : cases) {
    // Mode x 10 + first gives each row its own number, such as 21 and 23 for the two rows of mode
    // 2.
    SCOPED_TRACE(c.mode * 10 + c.first);
    PictureRecord p;
    // With an interval of 2 the pattern can change only in every second update, so twelve updates
    // give the six values listed.
    p.AnimFirst = c.first, p.AnimLast = c.last, p.AnimInterval = 2, p.AnimCounter = 2;
    p.AnimMode = c.mode, p.AnimPattern = c.first;
    std::vector<int32_t> seen;
    for (int i = 0; i < 12; ++i) {
      UpdatePicture(p);
      if (i % 2 == 1) seen.push_back(p.AnimPattern);
    }
    EXPECT_EQ(seen, c.patterns);
  }
  PictureRecord once;
  once.AnimFirst = 1, once.AnimLast = 2, once.AnimInterval = 1, once.AnimCounter = 1, once.AnimPattern = 1;
  UpdatePicture(once);
  EXPECT_EQ(once.Pattern, 2) << "a single run also shows its pattern";
  // Reaching the last pattern and ending are separate steps: the first update shows 2, and this
  // one sets the interval to 0 to stop the animation.
  UpdatePicture(once);
  EXPECT_EQ(once.AnimInterval, 0);
}

// The ends and the pattern of an animation may be any int32, from a save
// or a variable: the step's direction is that of the true difference, and
// a pattern at the int32 range stays there rather than wrapping round.
TEST_F(PictureStepsTest, PatternAnimationsStaySoundAtTheEndsOfTheInt32Range) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t mode, first, last, pattern;
    std::vector<std::pair<int32_t, int32_t>> steps;  // pattern and mode after each update
  };
  // In the loop from kMax to kMin, last - first computed in 32 bits would wrap to +1 and point
  // upwards; the true difference is negative, so after kMax comes kMax - 1. Mode -2 is the way
  // back of mode 2, and the turn comes in the update after an end is reached, as in kMin with mode
  // 2 and then kMin + 1 with mode -2.
  const Case cases[] = {
      {"once up from the lowest first", 0, kMin, 3, kMin, {{kMin + 1, 0}, {kMin + 2, 0}}},
      {"once down to the lowest last", 0, 1, kMin, 1, {{0, 0}, {-1, 0}}},
      {"once up to the highest last", 0, 3, kMax, kMax - 1, {{kMax, 0}, {kMax, 0}}},
      {"once past its last at the top", 0, 1, 3, kMax, {{kMax, 0}, {kMax, 0}}},
      {"once past its last at the bottom", 0, 3, 1, kMin, {{kMin, 0}, {kMin, 0}}},
      {"loop past its last at the top", 1, 1, 3, kMax, {{kMax, 1}, {kMax, 1}}},
      {"loop over the whole range", 1, kMax, kMin, kMin, {{kMax, 1}, {kMax - 1, 1}}},
      {"loop up from the lowest first", 1, kMin, kMax, kMax, {{kMin, 1}, {kMin + 1, 1}}},
      {"there and back over the whole range", 2, kMin, kMax, kMax, {{kMax - 1, -2}, {kMax - 2, -2}}},
      {"there, down to the lowest last", 2, kMax, kMin, kMin + 1, {{kMin, 2}, {kMin + 1, -2}}},
      {"there past its last at the bottom", 2, 3, 1, kMin, {{kMin, 2}, {kMin, 2}}},
      {"there past its last at the top", 2, 1, 3, kMax, {{kMax, 2}, {kMax, 2}}},
      {"back past its first at the bottom", -2, 1, 3, kMin, {{kMin, -2}, {kMin, -2}}},
      {"back past its first at the top", -2, 3, 1, kMax, {{kMax, -2}, {kMax, -2}}},
      {"back to the lowest first", -2, kMin, kMax, kMin + 1, {{kMin, -2}, {kMin + 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRecord p;
    p.AnimFirst = c.first, p.AnimLast = c.last, p.AnimInterval = 1, p.AnimCounter = 1;
    p.AnimMode = c.mode, p.AnimPattern = c.pattern;
    std::vector<std::pair<int32_t, int32_t>> seen;
    // The number of updates follows the row's list, so a row can be made longer without changing
    // the loop.
    for (size_t i = 0; i < c.steps.size(); ++i) {
      UpdatePicture(p);
      seen.emplace_back(p.AnimPattern, p.AnimMode);
    }
    EXPECT_EQ(seen, c.steps);
    if (c.mode == 0) {
      EXPECT_EQ(p.Pattern, p.AnimPattern) << "a single run shows the pattern it stands at";
    }
  }
}

TEST_F(PictureStepsTest, ADueEntrysWatchLineGoesToTheDebugLog) {
  // Static because a method of a local struct cannot use the function's automatic variables. It
  // keeps its content between runs of the test, so it is cleared first.
  static std::string log;
  log.clear();
  struct OpenDebugWindow : InterpreterShellHost {
    bool DebugWindowOpen() override { return true; }
    void AppendDebugText(const char* utf8) override { log += utf8; }
  };
  static OpenDebugWindow s_open;
  SetInterpreterShellHost(&s_open);
  PictureRecord p;
  // With a delay of 0 the three entries are due in the very first update. Only the first has a
  // line to log.
  p.DelayedCommands = {{0, PictureErase{0, kPictureKeepColour}, "# PictureWatch=> 1 <Delete(D2)>"},
                       {0, PictureErase{0, kPictureKeepColour}, ""},
                       {0, PictureErase{0, kPictureKeepColour}, ""}};
  g_RunSettings.testPlay = 1;
  UpdatePicture(p);
  g_RunSettings.testPlay = 0;
  ResetInterpreterHost();
  // The logged line is the stored one followed by a line break.
  EXPECT_EQ(log, "# PictureWatch=> 1 <Delete(D2)>\r\n") << "entries without a line add nothing";
  EXPECT_TRUE(p.DelayedCommands.empty());
}

}  // namespace
}  // namespace narv::test
