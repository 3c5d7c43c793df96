#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/data_reset.h"
#include "interpreter/event_interpreter.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "screen_fixtures.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/testing.h"
#include "state/run_settings.h"

namespace narv::test {
namespace {

constexpr uint32_t kOld = 0xC80000;  // the screen a transition starts from
constexpr uint32_t kNew = 0x0000C8;  // the live scene it ends on

// One channel of `top` drawn over `under` with coverage a of 255.
int Mix(uint32_t top, uint32_t under, int shift, int a) {
  const int t = static_cast<int>((top >> shift) & 0xFF), u = static_cast<int>((under >> shift) & 0xFF);
  return (t * a + u * (255 - a)) / 255;
}

void ExpectMix(uint32_t got, uint32_t top, uint32_t under, int a, const std::string& what) {
  for (int shift : {16, 8, 0}) {
    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), Mix(top, under, shift, a), 2)
        << what << " channel " << shift << " coverage " << a;
  }
}

class TransitionTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetGameStateGlobals();
    ResetDataGlobals();
    g_ReservedCommonEvent = -1;
    // Rule-image rows: 0 a rule that darkens from left to right in four
    // columns, 1 a file that does not exist.
    g_SystemDb.tables.assign(12, DbTable());
    g_SystemDb.types.assign(12, DbType());
    g_SystemDb.tables[11].rows.assign(2, DbRow());
    g_SystemDb.tables[11].rows[0].strings[0] = "rule.png";
    g_SystemDb.tables[11].rows[1].strings[0] = "missing.png";
    WriteCells("rule.png", screenW_, screenH_, screenW_ / 4, screenH_, {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000});
    CreateTransitionScreens(b.transition);
  }
  void TearDown() override {
    ResetGameStateGlobals();
    ResetDataGlobals();
    ScreenTest::TearDown();
  }
  void Fill(uint32_t rgb) {
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    DxDrawBox(0, 0, screenW_, screenH_, rgb, 1);
  }
  // The old screen is the last drawn frame when the transition starts.
  void Start(int index, int frames) {
    SetTransitionImage(b.transition, index, frames, 0);
    Fill(kOld);
    CaptureTransitionScreen(b.transition);
    StartTransition(b.transition);
  }
  // One frame: the counters step, the new scene is drawn and the
  // transition over it.
  void Frame() {
    StepTransition(b.transition, frameStep_);
    Fill(kNew);
    DrawTransition(b.transition);
  }
  GameStateBlock& b = g_GameStateBlock;
};

// In the frame that starts a 20-frame transition the counters become 19 and
// 18, so the first drawn blend keeps 229 of 255 of the old screen; each
// frame keeps framesLeft x 255 / 20 of it, and the transition ends in the
// first frame whose frames left are negative.
TEST_F(TransitionTest, CrossFadeBlendsTheOldScreenOverTheNewScene) {
  Start(-1, 20);
  EXPECT_EQ(b.transition.TransitionMode, 1);
  for (int frame = 1;; ++frame) {
    Frame();
    const int left = 19 - frame;
    if (left < 0) {
      EXPECT_EQ(b.transition.TransitionActive, 0) << "ends at frame " << frame;
      EXPECT_EQ(BackRgb(5, 5), kNew);
      EXPECT_EQ(frame, 20);
      break;
    }
    ASSERT_EQ(b.transition.TransitionActive, 1) << frame;
    ASSERT_EQ(b.transition.TransitionFramesLeft, left);
    if (frame == 1) {
      EXPECT_EQ(left * 255 / 20, 229);
    }
    ExpectMix(BackRgb(5, 5), kOld, kNew, left * 255 / 20, "frame " + std::to_string(frame));
    ExpectMix(BackRgb(60, 40), kOld, kNew, left * 255 / 20, "frame " + std::to_string(frame));
  }
}

// The wipe keeps the old screen where the rule image is bright longest; each
// column's coverage follows the border of the frame over its grey level
// with a soft edge 64 levels wide.
TEST_F(TransitionTest, WipeRemovesTheOldScreenInTheOrderOfTheRuleImage) {
  Start(0, 20);
  ASSERT_GT(b.transition.TransitionImage, 0);
  EXPECT_EQ(b.transition.TransitionMode, 0);
  EXPECT_EQ(b.transition.TransitionImageName, dataPath_ + "rule.png");
  const int levels[] = {255, 170, 85, 0};
  for (int frame = 1; frame <= 18; ++frame) {
    Frame();
    const int a = (19 - frame) * 255 / 20;
    const int threshold = (255 - a) * (256 + 64) / 255 - 64;
    for (int column = 0; column < 4; ++column) {
      const int cover = std::clamp((levels[column] - threshold) * 255 / 64, 0, 255);
      ExpectMix(BackRgb(column * 16 + 8, 24), kOld, kNew, cover,
                "frame " + std::to_string(frame) + " column " + std::to_string(column));
    }
  }
  // Half way the darkest column already shows the new scene, the brightest
  // still the old screen.
  Start(0, 20);
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_EQ(BackRgb(56, 24), kNew);
  EXPECT_EQ(BackRgb(8, 24), kOld);
}

// A rule image that failed to load (or was lost) would leave the wipe with
// nothing to wipe through: it fades like a cross-fade instead.
TEST_F(TransitionTest, WipeWithoutAValidRuleImageCrossFades) {
  Start(1, 20);
  EXPECT_EQ(b.transition.PreparedRuleImage, -1);
  EXPECT_EQ(b.transition.TransitionMode, 0);
  for (int frame = 1; frame <= 18; ++frame) {
    Frame();
    ExpectMix(BackRgb(8, 24), kOld, kNew, (19 - frame) * 255 / 20, "frame " + std::to_string(frame));
    ExpectMix(BackRgb(56, 24), kOld, kNew, (19 - frame) * 255 / 20, "frame " + std::to_string(frame));
  }
}

// The frames of a transition come from a variable or a save and may be any
// int32. A length of 0 or less ends the transition within two frames, with
// the counters stepped never below -10; the largest keeps the old screen nearly
// whole frame after frame. So for the fade, the wipe, a wipe without its
// rule image and the two-phase form, at frame steps of 1 and 2.
TEST_F(TransitionTest, FramesOfAnyInt32EndAtOnceOrRunOnWithoutOverflow) {
  struct Mode {
    const char* what;
    int index;
    bool twoPhase;
  };
  const Mode modes[] = {{"fade", -1, false}, {"wipe", 0, false}, {"wipe without its image", 1, false},
                        {"two phases", -1, true}};
  for (const Mode& m : modes) {
    for (const int32_t frames : {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX}) {
      for (const int step : {1, 2}) {
        SCOPED_TRACE(std::string(m.what) + ", " + std::to_string(frames) + " frames, step " + std::to_string(step));
        frameStep_ = step;
        if (m.twoPhase) {
          SetTransitionImage(b.transition, m.index, frames, 0);
          Fill(kOld);
          StartTransferTransition(b, 2);
        } else {
          Start(m.index, frames);
        }
        ASSERT_EQ(b.transition.TransitionActive, 1);
        // The second phase starts its counters at the length itself.
        const int32_t least = m.twoPhase ? std::min(-10, frames) : -10;
        for (int frame = 1; frame <= 3; ++frame) {
          Frame();
          EXPECT_GE(b.transition.TransitionCounter, least);
          EXPECT_GE(b.transition.TransitionFramesLeft, least);
        }
        if (frames <= 0) {
          EXPECT_EQ(b.transition.TransitionActive, 0);
          EXPECT_EQ(BackRgb(8, 24), kNew);
        } else {
          EXPECT_EQ(b.transition.TransitionActive, 1);
          EXPECT_EQ(b.transition.TransitionFramesLeft, INT32_MAX - 4 * step);
          if (!m.twoPhase) ExpectMix(BackRgb(8, 24), kOld, kNew, 254, "still nearly the old screen");
          EndHoldingTransition(b.transition);
          b.transition.TransitionActive = 0;
        }
      }
    }
  }
}

TEST_F(TransitionTest, PreparingTheNextTransition) {
  SetTransitionImage(b.transition, -1, 30, 1);
  EXPECT_EQ(b.transition.PreparedCrossFade, 1);
  EXPECT_EQ(b.transition.PreparedFrames, 30);
  EXPECT_EQ(b.transition.TransitionWait, 1);
  EXPECT_TRUE(b.transition.TransitionImageName.empty());

  SetTransitionImage(b.transition, -2, 5, 0);
  EXPECT_EQ(b.transition.PreparedFrames, 30) << "-2 with no rule image changes nothing";
  EXPECT_EQ(b.transition.TransitionWait, 1);

  SetTransitionImage(b.transition, 0, 12, 0);
  const int first = b.transition.PreparedRuleImage;
  ASSERT_GT(first, 0);
  EXPECT_EQ(b.transition.PreparedCrossFade, 0);
  SetTransitionImage(b.transition, -2, 0, 0);
  EXPECT_GT(b.transition.PreparedRuleImage, 0) << "loaded again under a new handle";
  EXPECT_EQ(DxGetImageSize(first, nullptr, nullptr), -1) << "the lost one is freed";
  EXPECT_EQ(b.transition.PreparedFrames, 12);

  // A rule image in use by the running wipe survives the next setting and
  // goes when that wipe ends.
  Start(0, 2);
  const int running = b.transition.TransitionImage;
  SetTransitionImage(b.transition, -1, 2, 0);
  EXPECT_GT(DxGetImageSize(running, nullptr, nullptr), -1);
  for (int i = 0; i < 4 && b.transition.TransitionActive; ++i) Frame();
  EXPECT_EQ(b.transition.TransitionActive, 0);
  EXPECT_EQ(DxGetImageSize(running, nullptr, nullptr), -1);
  EXPECT_EQ(b.transition.TransitionImage, -1);
}

// The two-phase form of a transfer: the old screen fades out over the
// cleared screen first, then the cleared screen fades out over the new scene.
TEST_F(TransitionTest, TwoPhaseTransitionFadesThroughTheClearedScreen) {
  SetTransitionImage(b.transition, -1, 10, 0);
  Fill(kOld);
  StartTransferTransition(b, 2);
  ASSERT_EQ(b.transition.TransitionActive, 1);
  EXPECT_TRUE(TransitionHoldsEvents(b.transition));
  int phase = 1, frames = 0;
  while (b.transition.TransitionActive && frames < 40) {
    ++frames;
    StepTransition(b.transition, 1);
    const bool first = b.transition.TransitionCapturePending != 0;
    if (first) {
      DxClearDrawScreen();
    } else {
      Fill(kNew);
    }
    DrawTransition(b.transition);
    if (first && !b.transition.TransitionCapturePending) {
      phase = 2;
      continue;
    }
    if (b.transition.TransitionFramesLeft < 0) continue;
    const int a = b.transition.TransitionFramesLeft * 255 / 10;
    ExpectMix(BackRgb(20, 20), phase == 1 ? kOld : 0, phase == 1 ? 0 : kNew, a, "phase " + std::to_string(phase));
  }
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(b.transition.TransitionActive, 0);
  EXPECT_EQ(BackRgb(20, 20), kNew);
}

TEST_F(TransitionTest, TransferTransitionsWaitForWindowsAndRunningOnes) {
  struct Case {
    int option;
    uint8_t windowOpen, running;
    bool starts;
    uint8_t capturePending;
    const char* what;
  };
  const Case cases[] = {
      {1, 0, 0, true, 0, "a plain transition starts"},
      {2, 0, 0, true, 1, "the two-phase form raises its flag"},
      {2, 1, 0, false, 0, "an open window: no capture, and no flag that would blank the screen"},
      {1, 0, 1, false, 0, "a running transition is not restarted"},
      {0, 0, 0, false, 0, "no transition"},
  };
  for (const Case& c : cases) {
    ReplaceGameStateBlock(b, GameStateBlock());
    CreateTransitionScreens(b.transition);
    b.message.WindowOpen = c.windowOpen;
    b.transition.TransitionActive = c.running;
    b.transition.TransitionCounter = 7;
    StartTransferTransition(b, c.option);
    EXPECT_EQ(b.transition.TransitionCounter == b.transition.PreparedFrames, c.starts) << c.what;
    EXPECT_EQ(b.transition.TransitionCapturePending, c.capturePending) << c.what;
  }
}

TEST_F(TransitionTest, EventResetEndsOnlyTransitionsThatHoldEvents) {
  struct Case {
    uint8_t wait, capturePending;
    bool ends;
  };
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}}) {
    Start(-1, 20);
    b.transition.TransitionWait = c.wait;
    b.transition.TransitionCapturePending = c.capturePending;
    EndHoldingTransition(b.transition);
    EXPECT_EQ(b.transition.TransitionActive == 0, c.ends) << int{c.wait} << int{c.capturePending};
    EXPECT_EQ(b.transition.TransitionCapturePending, 0);
  }
}

TEST_F(TransitionTest, FreezeKeepsTheLastDrawnFrame) {
  Fill(0x336699);
  FreezeScreen(b.transition);
  Fill(kNew);
  DxSetDrawBlendMode(0, 255);
  DxDrawImage(0, 0, b.transition.FrozenScreen, 0);
  EXPECT_EQ(BackRgb(30, 30), 0x336699u);
}

// Replacing the block frees the images of the old one, which nobody else
// holds; making the screens again after a lost device keeps a reserved
// common event, while a load drops it.
TEST_F(TransitionTest, ScreenImagesAndTheReservedCommonEvent) {
  Start(0, 20);
  SetTransitionImage(b.transition, 0, 20, 0);
  const std::vector<int> held = {b.transition.TransitionScreen, b.transition.FrozenScreen, b.transition.PreparedRuleImage, b.transition.TransitionImage};
  for (int h : held) ASSERT_GT(DxGetImageSize(h, nullptr, nullptr), -1);
  ReplaceGameStateBlock(b, GameStateBlock());
  for (int h : held) EXPECT_EQ(DxGetImageSize(h, nullptr, nullptr), -1) << h;
  EXPECT_EQ(b.transition.TransitionScreen, 0);

  g_ReservedCommonEvent = 4;
  RemakeTransitionScreens(b.transition);
  EXPECT_EQ(g_ReservedCommonEvent, 4);
  int w = 0, h = 0;
  DxGetImageSize(b.transition.TransitionScreen, &w, &h);
  EXPECT_EQ(w, screenW_);
  EXPECT_EQ(h, screenH_);
  CreateTransitionScreens(b.transition);
  EXPECT_EQ(g_ReservedCommonEvent, -1);
}

TEST_F(TransitionTest, CursorClipSettingAndConfinement) {
  int& windowMode = g_RunSettings.windowMode;
  DxSetWindowScale(1.5);
  struct Case {
    int setting;
    int32_t enabled;
    int mode;
    int32_t stored;
    bool confined;
  };
  const Case cases[] = {
      {5, 0, 1, 1, false},   // clamped to 1; not enabled, so released
      {-3, 1, 1, 0, false},  // clamped to 0
      {1, 1, 1, 1, true},    // 64 x 48 at scale 1.5
      {-1, 1, 1, 1, true},   // kept
      {-1, 1, 0, 1, false},  // full screen releases
  };
  for (const Case& c : cases) {
    b.CursorClipEnabled = c.enabled;
    windowMode = c.mode;
    UpdateCursorClip(b, c.setting);
    EXPECT_EQ(b.CursorClipSetting, c.stored) << c.setting;
    const PlatformWindowState w = PlatformTest_WindowState();
    EXPECT_EQ(w.cursorConfined, c.confined) << c.setting;
    if (c.confined) {
      EXPECT_EQ(w.confineW, 96);
      EXPECT_EQ(w.confineH, 72);
    }
  }
}

}  // namespace
}  // namespace narv::test
