// The effects the effect command starts on one picture, followed through
// the per-frame step and the placement where that shows a fault, and the
// picture watch's debug-log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/save_stream.h"
#include "interpreter/debug_watch.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_effects.h"
#include "pictures/picture_list.h"
#include "pictures/picture_move.h"
#include "pictures/picture_record.h"
#include "pictures/picture_save.h"
#include "pictures/picture_show.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_watch.h"
#include "pictures_fixture.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/game_state.h"

namespace narv::test {
namespace {

// Builds 0xRRGGBB. A negative part would spill its sign bits over the others, so callers pass
// values already held to 0..200; three neutral parts of 100 give 0x646464.
constexpr int32_t Packed(int32_t r, int32_t g, int32_t b) { return r << 16 | g << 8 | b; }

// Comparing whole saves catches a change in any saved field without naming it. A field the save
// leaves out would not show, so tests that care about one check it directly.
std::vector<uint8_t> SaveBytes(const PictureRecord& p) {
  SaveWriter out;
  WritePictureSave(p, out);
  return out.TakeBytes();
}

// Gives the tests one picture that stands still, so whatever moves or changes on it comes from the
// effect under test.
class PictureEffectsTest : public PicturesTest {
 protected:
  // A shown 8 x 8 picture at (20, 10), anchored top-left.
  PictureRecord Shown() {
    // Created on first use and then shared by every record of the same test; 0 stands for not made
    // yet. gtest builds a new fixture for each test, so the handle is not carried over.
    if (image_ == 0) image_ = DxCreateScreenImage(8, 8, 0);
    PictureRecord p;
    p.Number = 1;
    p.Name = "card.png";
    p.NoImage = 0;
    p.Image = image_;
    // The only cell is the image itself, so pattern 1 covers the full 8 x 8 picture.
    p.Patterns = {image_};
    p.CellWidth = p.PreviousCellWidth = p.CellHeight = p.PreviousCellHeight = 8;
    p.ImageWidth = p.ImageHeight = 8;
    // Start and target are equal, so the picture's own move adds nothing to the position and a
    // drawn offset can only come from an effect.
    p.X = p.XStart = 20;
    p.Y = p.YStart = 10;
    p.Opacity = p.OpacityStart = 255;
    p.MoveFrames = 1;
    return p;
  }
  int image_ = 0;
};

TEST_F(PictureEffectsTest, ColoursArePackedAndFrameCountsFollowTheFrameStep) {
  struct Case {
    int step;
    int32_t frames, expected;
  };
  // 30 frames at 30 frames a second are 15 updates; a count of 1 is never
  // divided, nor is 0.
  for (const Case& c : {Case{1, 30, 30}, Case{2, 30, 15}, Case{2, 1, 1}, Case{2, 0, 0}, Case{2, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " frames " << c.frames);
    // The frame step is global and is read when the effect starts, so it must be set before the
    // call. With step 2, 3 frames become 3 / 2 = 1 update.
    g_RunSettings.frameStep = c.step;
    PictureRecord p;
    StartPictureEffect(p, 0, 200, -200, 0, c.frames);
    // 200 gives 200 / 2 + 100 = 200, -200 gives 0 and 0 gives the neutral 100. The colour is the
    // same for either frame step.
    EXPECT_EQ(p.FlashColor, Packed(200, 0, 100));
    EXPECT_EQ(p.FlashFrames, c.expected);
    EXPECT_EQ(p.FlashLeft, c.expected);
  }
  g_RunSettings.frameStep = 1;
  // Each argument becomes v / 2 + 100, truncated toward zero and held to
  // 0..200: -3 gives 99, 1 and -1 stay neutral.
  PictureRecord p;
  // 999 would give 599 and is held to 200. Code 17 takes its frame count undivided here because
  // the step is back at 1.
  StartPictureEffect(p, 17, -3, 1, 999, 10);
  EXPECT_EQ(p.GlowColor, Packed(99, 100, 200));
  EXPECT_EQ(p.GlowFrames, 10);
  EXPECT_EQ(p.GlowLeft, 10);
  // -1 / 2 is 0, so red stays 100; -999 gives -399, held to 0; 40 gives 120.
  StartPictureEffect(p, 5, -1, -999, 40, 6);
  EXPECT_EQ(p.BlinkColor, Packed(100, 0, 120));
  EXPECT_EQ(p.BlinkPeriod, 6);
  EXPECT_EQ(p.BlinkMode, 0);
  // Set by hand to a value in mid-cycle, since a counter already at 0 could not show that code 6
  // clears it.
  p.BlinkCounter = 4;
  StartPictureEffect(p, 6, 0, 0, 0, 8);
  EXPECT_EQ(p.BlinkMode, 1);
  EXPECT_EQ(p.BlinkCounter, 0) << "a new blink starts its cycle afresh";
}

TEST_F(PictureEffectsTest, ANewToneStartsFromTheToneShownNow) {
  PictureRecord p;
  StartPictureEffect(p, 1, 200, 0, -200, 10);
  EXPECT_EQ(p.ToneColorStart, PictureRecord::kNeutralColor);
  EXPECT_EQ(p.ToneColor, Packed(200, 100, 0));
  // Five of ten updates bring red to 100 + 100 x 5 / 10 = 150 and blue to 100 - 100 x 5 / 10 = 50,
  // the start values the next tone must take over.
  for (int i = 0; i < 5; ++i) UpdatePicture(p);
  ASSERT_EQ(p.ToneLeft, 5);
  StartPictureEffect(p, 1, 0, 0, 0, 4);
  EXPECT_EQ(p.ToneColorStart, Packed(150, 100, 50)) << "half-way from neutral to (200, 100, 0)";
  EXPECT_EQ(p.ToneColor, PictureRecord::kNeutralColor);
  for (int i = 0; i < 4; ++i) UpdatePicture(p);
  // With 0 frames there is nothing to glide through: no updates are left at once, yet the start is
  // still recorded from the tone that was showing.
  StartPictureEffect(p, 1, 100, 100, 100, 0);
  EXPECT_EQ(p.ToneColorStart, PictureRecord::kNeutralColor) << "a finished tone starts from its target";
  EXPECT_EQ(p.ToneColor, Packed(150, 150, 150));
  EXPECT_EQ(p.ToneLeft, 0);
}

TEST_F(PictureEffectsTest, AFocusZoomStartsAtItsPointUnlessOneIsRunning) {
  PictureRecord p;
  // The arguments are the point's x and y, then the zoom in percent, then the frames. From the
  // default zoom of 100 the point is set as both start and target.
  StartPictureEffect(p, 4, 50, 60, 200, 10);
  EXPECT_EQ(p.FocusZoomStart, 100);
  EXPECT_EQ(p.FocusXStart, 50) << "no zoom was shown: the point does not glide";
  EXPECT_EQ(p.FocusYStart, 60);
  EXPECT_EQ(p.FocusZoom, 200);
  for (int i = 0; i < 5; ++i) UpdatePicture(p);
  // The zoom stands at 100 + 100 x 5 / 10 = 150. The point's start and target were both (50, 60),
  // so that is where the new glide begins.
  StartPictureEffect(p, 4, 150, 160, 300, 10);
  EXPECT_EQ(p.FocusZoomStart, 150);
  EXPECT_EQ(p.FocusXStart, 50);
  EXPECT_EQ(p.FocusYStart, 60);
  for (int i = 0; i < 5; ++i) UpdatePicture(p);
  // Five of ten updates later the point is half-way: x is 50 + 100 x 5 / 10 = 100 and y is 60 +
  // 100 x 5 / 10 = 110. The message works the zoom out from the target and the updates left: 300 -
  // 75 = 225.
  StartPictureEffect(p, 4, 0, 0, 100, 4);
  EXPECT_EQ(p.FocusZoomStart, 225) << "300 - 150 x 5 / 10";
  EXPECT_EQ(p.FocusXStart, 100) << "the point glides from where it stands now";
  EXPECT_EQ(p.FocusYStart, 110);
  EXPECT_EQ(p.FocusX, 0);
  EXPECT_EQ(p.FocusZoom, 100);
  EXPECT_EQ(p.FocusLeft, 4);
}

// Shift, pivot, scale, turn and fade start from the value they show when a
// new one is given, and glide to the new target over its frames.
TEST_F(PictureEffectsTest, TweenedOffsetsTakeOverFromTheValueShownNow) {
  struct Case {
    const char* name;
    int32_t code;
    // Lists the effect's fields in one fixed order, targets, starts, frame count, updates left, so
    // a single vector comparison checks them all for every effect.
    std::function<std::vector<int32_t>(const PictureRecord&)> targetStartFramesLeft;
    std::vector<int32_t> fresh;  // 40, 80 over 10 frames from the defaults
    std::vector<int32_t> later;  // 0, 0 over 4 frames, 5 updates later
  };
  const std::vector<Case> cases = {
      {"shift", 2,
       [](const PictureRecord& p) {
         return std::vector<int32_t>{p.ShiftX, p.ShiftY, p.ShiftXStart, p.ShiftYStart, p.ShiftFrames, p.ShiftLeft};
       },
       {40, 80, 0, 0, 10, 10}, {0, 0, 20, 40, 4, 4}},
      {"pivot", 11,
       [](const PictureRecord& p) {
         return std::vector<int32_t>{p.PivotX, p.PivotY, p.PivotXStart, p.PivotYStart, p.PivotFrames, p.PivotLeft};
       },
       {40, 80, 0, 0, 10, 10}, {0, 0, 20, 40, 4, 4}},
      {"scale", 12,
       [](const PictureRecord& p) {
         // Scale rests at 100, not 0, so its half-way values differ from the others: 100 - 60 x 5
         // / 10 = 70 and 100 - 20 x 5 / 10 = 90.
         return std::vector<int32_t>{p.ScaleX, p.ScaleY, p.ScaleXStart, p.ScaleYStart, p.ScaleFrames, p.ScaleLeft};
       },
       {40, 80, 100, 100, 10, 10}, {0, 0, 70, 90, 4, 4}},
      {"turn", 13,
       [](const PictureRecord& p) {
         // Turn has a single value, taken from the first argument; the 80 passed as the second has
         // no field to land in. The same holds for fade below.
         return std::vector<int32_t>{p.TurnAngle, p.TurnAngleStart, p.TurnFrames, p.TurnLeft};
       },
       {40, 0, 10, 10}, {0, 20, 4, 4}},
      {"fade", 14,
       [](const PictureRecord& p) {
         return std::vector<int32_t>{p.FadeOffset, p.FadeOffsetStart, p.FadeFrames, p.FadeLeft};
       },
       {40, 0, 10, 10}, {0, 20, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each case keeps one effect's tween from running along with the next.
    PictureRecord p;
    StartPictureEffect(p, c.code, 40, 80, 0, 10);
    EXPECT_EQ(c.targetStartFramesLeft(p), c.fresh);
    for (int i = 0; i < 5; ++i) UpdatePicture(p);
    StartPictureEffect(p, c.code, 0, 0, 0, 4);
    EXPECT_EQ(c.targetStartFramesLeft(p), c.later);
  }
}

TEST_F(PictureEffectsTest, ShakesSwingByTheirCountAndAResetStopsThem) {
  // Each update's horizontal offset of the drawn box from its place.
  const auto offsets = [](PictureRecord& p, int updates) {
    std::vector<int32_t> out;
    for (int i = 0; i < updates; ++i) {
      UpdatePicture(p);
      DrawPicture(p, 0);
      out.push_back(static_cast<int32_t>(p.DrawnLeft) - 20);
    }
    return out;
  };
  PictureRecord p = Shown();
  // The arguments are a width of 10, a height of 0, 3 swings and an interval of 2. One swing takes
  // two intervals, two updates out and two back, hence the counter of 4 and the offsets 5, 10, 5,
  // 0. Three swings fill 12 of the 16 updates.
  StartPictureEffect(p, 3, 10, 0, 3, 2);
  EXPECT_EQ(p.ShakeInterval, 2);
  EXPECT_EQ(p.ShakeCounter, 4);
  const std::vector<int32_t> swings = offsets(p, 16);
  EXPECT_EQ(swings, (std::vector<int32_t>{5, 10, 5, 0, -5, -10, -5, 0, 5, 10, 5, 0, 0, 0, 0, 0}))
      << "positive, negative, positive, then still";
  EXPECT_EQ(p.ShakeCount, 0);

  StartPictureEffect(p, 3, 4, 4, 0, 0);
  EXPECT_EQ(p.ShakeInterval, 1) << "a swing lasts at least a frame";

  StartPictureEffect(p, 3, 6, 0, 100'000, 1);
  const std::vector<int32_t> endless = offsets(p, 1000);
  // At interval 1 a swing lasts two updates and returns to 0 on the second, so a single sample
  // could be 0 in a running shake. Four samples span two swings and must include a non-zero one.
  EXPECT_TRUE(std::any_of(endless.end() - 4, endless.end(), [](int32_t v) { return v != 0; }));
  EXPECT_GE(p.ShakeCount, 100'000) << "a count of 100,000 never runs out";
  // Started only so that the reset has a blink to stop as well as the shake.
  StartPictureEffect(p, 5, 200, 0, 0, 10);
  StartPictureEffect(p, 25, 0, 0, 0, 0);
  EXPECT_EQ(p.ShakeCount, 0);
  EXPECT_EQ(p.BlinkPeriod, 0);
  EXPECT_EQ(offsets(p, 3), (std::vector<int32_t>{0, 0, 0}));

  // A damaged save can hold any interval: the swing re-arms at the limit.
  p.ShakeInterval = INT32_MAX;
  p.ShakeCount = 3;
  // One update from the end of a swing, with swings still to go, so the next step must re-arm the
  // counter. Twice INT32_MAX does not fit in an int32_t, so the doubled interval has to be held at
  // the limit.
  p.ShakeCounter = 1;
  UpdatePicture(p);
  EXPECT_EQ(p.ShakeCounter, INT32_MAX);
}

TEST_F(PictureEffectsTest, AResetPutsEveryEffectBackButKeepsFiltersAndTheMovie) {
  PictureRecord fresh;
  fresh.Filters = {{3, 0, 0, 0, 0}};
  fresh.MovieState = 1;
  fresh.MovieSpeed = 150;
  fresh.MovieTimeMs = 400;
  fresh.MovieVolume = 30;
  // Copied after the filter and movie values are set, so the two records differ only by the
  // effects started below.
  PictureRecord p = fresh;
  // The codes that act on the movie or the filter list, such as 18 to 21 and 24, are left out: a
  // reset keeps those fields, so the saves would still differ after it.
  for (int32_t code : {0, 1, 2, 3, 4, 5, 7, 9, 11, 12, 13, 14, 17}) StartPictureEffect(p, code, 30, 40, 50, 20);
  for (int i = 0; i < 3; ++i) {
    UpdatePicture(p);
    UpdatePicture(fresh);  // the tween count moves on in both
  }
  // Without this check the comparison after the reset could pass merely because the effects had
  // changed nothing.
  ASSERT_NE(SaveBytes(p), SaveBytes(fresh));
  // The arguments are arbitrary and must leave no trace in the record.
  StartPictureEffect(p, 25, 1, 2, 3, 4);
  EXPECT_EQ(SaveBytes(p), SaveBytes(fresh));
  // The flags are checked by themselves, because equal save bytes say nothing about a field that
  // is not written to the save.
  EXPECT_EQ(p.ScaleActive, 0);
  EXPECT_EQ(p.TurnFadeActive, 0);
  EXPECT_EQ(p.PivotActive, 0);
  EXPECT_EQ(p.Filters, fresh.Filters);
  EXPECT_EQ(p.MovieState, 1);
  EXPECT_EQ(p.MovieSpeed, 150);
}

TEST_F(PictureEffectsTest, CodesWithoutAnEffectChangeNothing) {
  PictureRecord p = Shown();
  // A running shift gives the record something to lose, so a code that wrongly cleared or
  // restarted effects would show, not just one that set a field.
  StartPictureEffect(p, 2, 5, 5, 0, 10);
  const std::vector<uint8_t> before = SaveBytes(p);
  // The values cover a negative code, unused codes among the used ones, the first code past 27 and
  // two far beyond.
  for (int32_t code : {-1, 15, 16, 28, 1001, 4096}) {
    SCOPED_TRACE(code);
    StartPictureEffect(p, code, 7, 8, 9, 10);
    EXPECT_EQ(SaveBytes(p), before);
  }
}

TEST_F(PictureEffectsTest, PatternAnimationsAndSwellsAreArmed) {
  PictureRecord p;
  // Differs from the animation's first cell, 2, so the test can tell arming the animation from
  // showing its first cell.
  p.Pattern = 4;
  StartPictureEffect(p, 10, 2, 5, 0, 6);
  EXPECT_EQ(p.AnimFirst, 2);
  EXPECT_EQ(p.AnimLast, 5);
  EXPECT_EQ(p.AnimInterval, 6);
  EXPECT_EQ(p.AnimCounter, 6);
  EXPECT_EQ(p.AnimPattern, 2);
  EXPECT_EQ(p.AnimMode, 2);
  EXPECT_EQ(p.Pattern, 4) << "the shown pattern changes as the animation steps";
  // Codes 8, 9 and 10 take the same arguments, first cell, last cell and interval, and differ in
  // the mode they set: 0, 1 and 2.
  StartPictureEffect(p, 8, 1, 3, 0, 1);
  EXPECT_EQ(p.AnimMode, 0);
  // Five updates at an interval of 1 are more than cells 1 to 3 need, so an animation that started
  // over would be seen to leave cell 3.
  for (int i = 0; i < 5; ++i) UpdatePicture(p);
  EXPECT_EQ(p.Pattern, 3) << "once: it stays on the last cell";
  StartPictureEffect(p, 9, 1, 3, 0, 1);
  EXPECT_EQ(p.AnimMode, 1);

  StartPictureEffect(p, 7, 20, 10, 3, 5);
  EXPECT_EQ(p.SwellZoomX, 20);
  EXPECT_EQ(p.SwellZoomY, 10);
  EXPECT_EQ(p.SwellPause, 3);
  EXPECT_EQ(p.SwellPeriod, 5);
  // As with a shake, the counter starts at two periods, 2 x 5 = 10; the pause of 3 is not part of
  // it.
  EXPECT_EQ(p.SwellCounter, 10);
}

TEST_F(PictureEffectsTest, FiltersAreKeptForImagesAndWindowsOnly) {
  g_RunSettings.frameStep = 2;
  struct Case {
    const char* name;
    // Turns the plain image from Shown() into the kind under test by setting the one field that
    // marks it.
    std::function<void(PictureRecord&)> make;
    bool takesFilters;
  };
  const std::vector<Case> cases = {
      {"image", [](PictureRecord&) {}, true},
      {"window", [](PictureRecord& p) { p.IsWindow = 1; }, true},
      {"string", [](PictureRecord& p) { p.IsText = 1; }, false},
      {"figure", [](PictureRecord& p) { p.FigureKind = 0; }, false},
      {"movie", [](PictureRecord& p) { p.IsMovie = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRecord p = Shown();
    c.make(p);
    // Each code appends an entry headed by its filter kind: 21 gives kind 0, 26 kind 5 and 24 kind
    // 3. The shift of 540 is stored as given, without being wrapped to one turn.
    StartPictureEffect(p, 21, 540, 10, -20, 30);
    StartPictureEffect(p, 26, 0, 255, 0, 255);
    StartPictureEffect(p, 24, 0, 0, 0, 0);
    // With a frame step of 2 the 30 becomes 15, while the level's 255 must not become 127. The
    // entries keep the order in which they were given, as filters build on one another.
    if (c.takesFilters) {
      // The level filter's fourth value is a colour level, not divided by
      // the frame step; the others' frame counts are.
      EXPECT_EQ(p.Filters, (std::vector<std::vector<int32_t>>{{0, 540, 10, -20, 15}, {5, 0, 255, 0, 255}, {3, 0, 0, 0, 0}}));
    } else {
      EXPECT_TRUE(p.Filters.empty());
    }
  }
}

TEST_F(PictureEffectsTest, ClearingFiltersShowsTheSharedImageAndCutsItAgainWhenItsCellsAreGone) {
  WriteCells("two.png", 16, 8, 8, 8, {0x102030, 0x405060});
  const int shared = DxLoadImageFile((dir_.Str() + "/Data/two.png").c_str());
  ASSERT_GT(shared, 0);
  const int copy = DxCreateScreenImage(16, 8, 1);
  // The filtered state is put together by hand, with a private copy and one cell cut from it, so
  // the test decides exactly which handles the picture owns.
  const int copyCell = DxCreateSubImage(0, 0, 8, 8, copy);
  PictureRecord p = Shown();
  p.SplitX = 2;
  p.SplitY = 1;
  p.CellWidth = p.CellHeight = 8;
  p.Image = p.PrivateImage = copy;
  p.Patterns = {copyCell};
  p.SharedImage = shared;
  // An empty list means the shared cells are gone, so going back cannot just reuse them and has to
  // cut the shared image by the 2 x 1 split.
  p.SharedPatterns = {};
  p.Filters = {{3, 0, 0, 0, 0}};
  StartPictureEffect(p, 27, 0, 0, 0, 0);
  EXPECT_EQ(p.Image, shared);
  EXPECT_EQ(p.PrivateImage, -1);
  EXPECT_EQ(p.SharedImage, -1);
  EXPECT_TRUE(p.Filters.empty());
  EXPECT_FALSE(ImageAlive(copy)) << "the private copy is the picture's own";
  EXPECT_FALSE(ImageAlive(copyCell));
  ASSERT_EQ(p.Patterns.size(), 2u);
  EXPECT_EQ(ImagePixelOf(p.Patterns[0], 0, 0) & 0xFFFFFF, 0x102030u);
  // The last pixel of the second cell is (15, 7) in the file, so both the cell's offset and its
  // size must be right. The mask drops the alpha byte.
  EXPECT_EQ(ImagePixelOf(p.Patterns[1], 7, 7) & 0xFFFFFF, 0x405060u);

  const std::vector<int32_t> cells = p.Patterns;
  // PrivateImage is -1 by now, so there is nothing to go back from. Cutting the cells again would
  // put new handles in the list.
  StartPictureEffect(p, 27, 0, 0, 0, 0);
  EXPECT_EQ(p.Patterns, cells) << "a shared picture stays as it is";
  EXPECT_EQ(p.Image, shared);
}

TEST_F(PictureEffectsTest, MovieCodesOnAPictureWithoutAMovieOnlyChangeTheRecord) {
  // A setting other than full shows that the record keeps the volume as given: 80 stays 80 and is
  // not scaled by the 50.
  g_SystemState.sound.BgmVolumeSetting = 50;
  PictureRecord p = Shown();
  StartPictureEffect(p, 18, 150, 0, 0, 0);
  EXPECT_EQ(p.MovieSpeed, 150);
  EXPECT_EQ(p.MovieState, 1);
  // A speed of 0 also sets the state to 0, just as the non-zero speed above set it to 1.
  StartPictureEffect(p, 18, 0, 0, 0, 0);
  EXPECT_EQ(p.MovieSpeed, 0);
  EXPECT_EQ(p.MovieState, 0);
  StartPictureEffect(p, 19, 1500, 0, 0, 0);
  EXPECT_EQ(p.MovieTimeMs, 1500);
  StartPictureEffect(p, 20, 80, 0, 0, 0);
  EXPECT_EQ(p.MovieVolume, 80);
  EXPECT_EQ(p.Image, image_);
  EXPECT_TRUE(ImageAlive(image_));
}

// The watch line of a delayed operation on a watched picture.
class PictureWatchTest : public PictureEffectsTest {
 protected:
  void SetUp() override {
    PictureEffectsTest::SetUp();
    g_MessageLanguage = 0;  // the catalogue's Japanese texts
    g_Open = false;
    g_Log.clear();
    // The host keeps a pointer to a member of this fixture, so TearDown must reset it before the
    // fixture is destroyed.
    SetInterpreterShellHost(&debugWindow_);
    g_RunningMapEventId = 3;
    // -1 means that no common event is running, and the line then leaves that part out.
    g_RunningCommonEventId = -1;
    g_RunningLine = 5;
  }
  void TearDown() override {
    // The watch list and the running-event values are globals that outlive the test; left set,
    // they would change the lines of later tests.
    g_WatchedPictures.clear();
    ResetInterpreterHost();
    g_RunningMapEventId = g_RunningCommonEventId = -1;
    g_RunningLine = 0;
    ResetMessageLanguage();
    PictureEffectsTest::TearDown();
  }
  // Static because the nested window struct has no pointer to the fixture. The values therefore
  // survive from test to test, and SetUp has to clear them.
  static inline bool g_Open = false;
  static inline std::string g_Log;
  // The debug window: open while g_Open is, its log g_Log.
  struct WatchWindow : InterpreterShellHost {
    bool DebugWindowOpen() override { return g_Open; }
    // Appends instead of replacing, so a line written twice would show up in the log.
    void AppendDebugText(const char* utf8) override { g_Log += utf8; }
  } debugWindow_;
};

TEST_F(PictureWatchTest, ALineIsWrittenOnlyForWatchedPicturesWhileTheWindowIsOpen) {
  PictureRecord p;
  p.Number = 12;
  g_WatchedPictures = {12};
  EXPECT_EQ(DescribePictureForWatch(p, 0), "") << "the debug window is closed";
  g_Open = true;
  const std::string where = "\r\n     -->[MapEv3/5行]";
  EXPECT_EQ(DescribePictureForWatch(p, 0), "# PictureWatch=> 12 <New/D>" + where);
  EXPECT_EQ(DescribePictureForWatch(p, 1), "# PictureWatch=> 12 <Move/D>" + where);
  EXPECT_EQ(DescribePictureForWatch(p, 2), "# PictureWatch=> 12 <Delete/D>" + where);
  // An operation number without a word still gives a line, with only the /D mark of a delayed
  // operation.
  EXPECT_EQ(DescribePictureForWatch(p, 7), "# PictureWatch=> 12 </D>" + where);
  g_RunningCommonEventId = 9;
  EXPECT_EQ(DescribePictureForWatch(p, 0), "# PictureWatch=> 12 <New/D>\r\n     -->[MapEv3/ｺﾓﾝ9/5行]");
  g_WatchedPictures = {4, 13};
  EXPECT_EQ(DescribePictureForWatch(p, 0), "") << "12 is not watched";
  g_WatchedPictures.clear();
  EXPECT_EQ(DescribePictureForWatch(p, 0), "");
}

TEST_F(PictureWatchTest, ADelayedOperationWritesItsLineWhenItRuns) {
  // Needed before a command is queued: the line is made at that moment and is kept only in test
  // play.
  g_RunSettings.testPlay = 1;
  g_Open = true;
  g_WatchedPictures = {1};
  struct Case {
    const char* word;
    std::function<void(PictureRecord&)> queue;
  };
  const std::vector<Case> cases = {
      {"New",
       [](PictureRecord& p) {
         ShowPictureImage(p, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 2, 0, 0, "<SQUARE>"});
       }},
      {"Move",
       [](PictureRecord& p) {
         MovePicture(p, {.x = 5,
                         .y = 5,
                         .pattern = 1,
                         .opacity = 255,
                         .blend = 0,
                         .zoomX = 100,
                         .zoomY = 100,
                         .angle = 0,
                         .colour = 0x646464,
                         .delay = 2});
       }},
      {"Delete", [](PictureRecord& p) { ErasePicture(p, 0, 2, 0x1000000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    g_Log.clear();
    PictureRecord p = Shown();
    c.queue(p);
    g_RunningMapEventId = 8;  // the line tells where the command was given
    // With a delay of 2 the first two updates only count down, and the operation runs and writes
    // its line on the third.
    UpdatePicture(p);
    UpdatePicture(p);
    EXPECT_EQ(g_Log, "");
    UpdatePicture(p);
    EXPECT_EQ(g_Log, std::string("# PictureWatch=> 1 <") + c.word + "/D>\r\n     -->[MapEv3/5行]\r\n");
    // The next case must again be queued under event 3, or its expected line would not match.
    g_RunningMapEventId = 3;
  }
  // Outside test play nothing is kept for the line.
  g_RunSettings.testPlay = 0;
  // The window is still open and picture 1 still watched, so test play being off is the only
  // reason for the line to be empty.
  PictureRecord p = Shown();
  ErasePicture(p, 0, 1, 0x1000000);
  ASSERT_EQ(p.DelayedCommands.size(), 1u);
  EXPECT_EQ(p.DelayedCommands[0].watchLine, "");
}

TEST_F(PictureWatchTest, TheLineOfAnOperationThatRunsAtOnceSharesTheForm) {
  // The formatter looks at neither the watch list nor the window: 40 is not watched and the window
  // is closed, yet the line comes out. It has no /D, since the operation is not delayed.
  EXPECT_EQ(FormatPictureWatchLine(40, "Effect"), "# PictureWatch=> 40 <Effect>\r\n     -->[MapEv3/5行]");
}

}  // namespace
}  // namespace narv::test
