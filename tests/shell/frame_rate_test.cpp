/*
 * Checks the pass rate, the play time and the window caption that CountFpsAndPlayTime and
 * DrawStatusOverlay derive from the platform clock. The tests move that clock themselves, so they
 * know the millisecond of each pass and can expect exact numbers. Counting leaves its results in
 * g_SystemState; drawing turns the rates and the display mode into the window title, which Title
 * reads back. F8 is played by writing statusDisplayMode directly, so a draw has to follow before
 * the title can change.
 */
#include "shell/frame_rate.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

class FrameRateTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetAllSubsystems();
    if (g_BasicData.strings.size() < 9) g_BasicData.strings.resize(9);
    g_BasicData.strings[0] = "Quest";
    ASSERT_EQ(DxInit(), 0);
  }
  void TearDown() override {
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }

  // Passes at exactly 60 per second: 17, 17 and 16 ms.
  void CountPasses(int n) {
    for (int i = 0; i < n; ++i) {
      CountFpsAndPlayTime(true);
      // The clock moves after the count, so the first pass lies at 0 ms and every three passes
      // take 50 ms.
      PlatformTest_AdvanceClock(i % 3 == 2 ? 16 : 17);
    }
  }

  static std::string Title() { return PlatformTest_WindowState().title; }
};

TEST_F(FrameRateTest, MeasuredRateFillsBothSlotsFirst) {
  // These passes end at 484 ms, short of the first 500 ms slot. The 31st pass, at 501 ms, fills
  // that slot with 31, and the next check comes at 1001 ms, before the second slot is added.
  CountPasses(29);
  EXPECT_EQ(CountFpsAndPlayTime(false), 0) << "nothing in the first 500 ms";
  CountPasses(31);
  EXPECT_EQ(CountFpsAndPlayTime(false), 31) << "one slot filled";
  CountPasses(120);
  EXPECT_EQ(CountFpsAndPlayTime(false), 60);
  EXPECT_EQ(g_SystemState.MeasuredFps, 60);
  // The last pass was counted at 2985 ms, so the third second comes from the call with false at
  // 3001 ms: that call moves the play time on too.
  EXPECT_EQ(g_SystemState.playTimeSeconds, 3);
}

TEST_F(FrameRateTest, StallAddsWholeSecondsAndKeepsTheFraction) {
  CountFpsAndPlayTime(true);
  const int start = DxGetTickMs();
  PlatformTest_AdvanceClock(2500);
  CountFpsAndPlayTime(true);
  EXPECT_EQ(g_SystemState.playTimeSeconds, 2);
  EXPECT_EQ(g_SystemState.playTimeMs, 500);
  // The start moves on by the two whole seconds, not to the present 2500 ms; otherwise the next
  // 500 ms would leave the count at 2.
  EXPECT_EQ(g_Shell.clock.secondStartMs, start + 2000);
  PlatformTest_AdvanceClock(500);
  CountFpsAndPlayTime(true);
  EXPECT_EQ(g_SystemState.playTimeSeconds, 3) << "the kept half second counts";
  EXPECT_EQ(g_SystemState.playTimeMs, 0);
}

TEST_F(FrameRateTest, CaptionFollowsTheDisplayMode) {
  g_GameStateBlock.statusDisplayMode = -10;
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "Quest      F4:Change Display / F8:Change Info");
  EXPECT_EQ(g_GameStateBlock.statusDisplayMode, 0);
  // A foreign title serves as a probe: it survives the next draw only if that draw writes nothing.
  DxSetWindowTitle("elsewhere");
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "elsewhere") << "the title line is written once";

  g_GameStateBlock.statusDisplayMode = 1;  // F8
  g_SystemState.frameSkip = 1;
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "[Screen FPS0/Inner FPS0] [For mid-range PCs/Normal]   F8:Change Info");
  DxSetWindowTitle("elsewhere");
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "elsewhere") << "rewritten only when a number changes";
  g_GameStateBlock.CursorClipEnabled = 1;
  g_GameStateBlock.CursorClipSetting = 0;
  g_SystemState.frameSkip = 2;
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "[Screen FPS0/Inner FPS0] [For low-end PCs/Choppy]   F8:Change Info / F9:Cursor Lock[OFF]");

  g_GameStateBlock.statusDisplayMode = 0;  // F8 again
  g_GameStateBlock.CursorClipSetting = 1;
  g_RunSettings.softMode = 1;
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "Quest   [Software Mode]   F4:Change Display / F8:Change Info / F9:Cursor Lock[ON]");
}

// At steady rates nothing of the frame-rate line changes between two F8
// presses, yet every press back to it shows it at once.
TEST_F(FrameRateTest, EachF8ShowsTheOtherLineAtOnceAtSteadyRates) {
  const std::string titleLine = "Quest      F4:Change Display / F8:Change Info";
  const std::string rateLine = "[Screen FPS60/Inner FPS60] [For high-end PCs/Smooth]   F8:Change Info";
  // Frames at 60 per second, each counted and drawn.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      CountFpsAndPlayTime(true);
      DrawStatusOverlay();
      PlatformTest_AdvanceClock(i % 3 == 2 ? 16 : 17);
    }
  };
  g_GameStateBlock.statusDisplayMode = 1;
  frames(180);
  ASSERT_EQ(Title(), rateLine) << "the rates are steady";
  // The mode starts at 1, so odd presses lead to the title line. The 1 and 59 frames after a press
  // take 1001 ms together, so the second check would show a wrong rewrite within that second.
  for (int press = 1; press <= 10; ++press) {
    g_GameStateBlock.statusDisplayMode = (g_GameStateBlock.statusDisplayMode + 1) % 2;  // F8
    frames(1);
    EXPECT_EQ(Title(), press % 2 == 1 ? titleLine : rateLine) << "the frame after press " << press;
    frames(59);
    EXPECT_EQ(Title(), press % 2 == 1 ? titleLine : rateLine) << "a second after press " << press;
  }
}

TEST_F(FrameRateTest, DrawnFramesAreCountedPerSecond) {
  g_GameStateBlock.statusDisplayMode = 1;
  // The draws fall at 0, 34, 68, 100 ms and so on. The 31st, at 1000 ms, ends the second and is
  // counted in it, hence 31 and not 30.
  for (int i = 0; i < 31; ++i) {
    DrawStatusOverlay();
    PlatformTest_AdvanceClock(i % 3 == 2 ? 32 : 34);  // 30 drawn frames per second
  }
  EXPECT_EQ(g_SystemState.drawnFps, 31);
  EXPECT_NE(Title().find("[Screen FPS31/"), std::string::npos) << Title();
}

TEST_F(FrameRateTest, ScaleHintCountsDownAndF8CancelsIt) {
  g_GameStateBlock.statusDisplayMode = 0;
  DrawStatusOverlay();
  ASSERT_EQ(DxSetWindowScale(2.0), 0);
  DrawStatusOverlay();
  EXPECT_NE(Title().find("[Disappears in 3 s]"), std::string::npos) << Title();
  PlatformTest_AdvanceClock(1000);
  DrawStatusOverlay();
  EXPECT_NE(Title().find("[Disappears in 2 s]"), std::string::npos) << Title();
  PlatformTest_AdvanceClock(2000);
  DrawStatusOverlay();
  EXPECT_EQ(Title(), "Quest      F4:Change Display / F8:Change Info") << "the hint ran out: the caption returns";

  ASSERT_EQ(DxSetWindowScale(3.0), 0);
  DrawStatusOverlay();
  EXPECT_NE(Title().find("[Disappears in 3 s]"), std::string::npos) << Title();
  g_GameStateBlock.statusDisplayMode = 1;  // F8
  DrawStatusOverlay();
  // Only the title after the second draw is checked, so the hint may take one frame more to go.
  DrawStatusOverlay();
  EXPECT_EQ(Title().find("Disappears"), std::string::npos) << Title();
  EXPECT_NE(Title().find("[Screen FPS"), std::string::npos) << Title();
}

TEST_F(FrameRateTest, TestPlayLineEveryFifthDrawnFrame) {
  g_RunSettings.testPlay = 1;
  g_GameStateBlock.statusDisplayMode = -11;
  g_Shell.clock.drawMicros = 2345;
  // The line shows the larger time, 13.9 ms, not the sum of 15.1 ms.
  g_GameStateBlock.FrameStartMicros = {1200, 13900, 0, 0, 0};
  for (int i = 0; i < 4; ++i) DrawStatusOverlay();
  EXPECT_EQ(g_GameStateBlock.statusDisplayMode, 1);
  EXPECT_EQ(Title().find("FPS["), std::string::npos);
  DrawStatusOverlay();
  const std::string head = "FPS[Screen0=2.3ms<NoSkip>/Inner0]MouseX0 Y0/Sprite" +
                           std::to_string(DxGetImageHandleCount()) + " [(0.0k)Ev time]=";
  EXPECT_EQ(Title(), head + "13.9ms||||||||||■");

  // The bar: a mark per millisecond up to 10, then every third, then every
  // fifth, 21 at most.
  struct Case {
    int64_t micros;
    const char* bar;
  };
  // 40 ms gives 10 + 5 + 2 = 17 marks; 100 ms stops at the limit with 10 + 5 + 6 = 21.
  const Case cases[] = {{40'000, "40.0ms||||||||||■■■■■**"}, {100'000, "100.0ms||||||||||■■■■■******"}};
  for (const Case& c : cases) {
    g_GameStateBlock.FrameStartMicros = {0, 0, 0, 0, c.micros};
    for (int i = 0; i < 5; ++i) DrawStatusOverlay();
    EXPECT_EQ(Title(), head + c.bar);
  }
}

}  // namespace
}  // namespace narv
