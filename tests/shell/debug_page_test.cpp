// The page of debug data drawn over the game in test play while F8 is held.
#include "shell/debug_page.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "interpreter/event_interpreter.h"
#include "map/map_state.h"
#include "platform/dx.h"
#include "platform/state/state.h"
#include "shell/frame_rate.h"
#include "shell/input_state.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

class DebugPageTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetAllSubsystems();
    ASSERT_EQ(DxInit(), 0);
    g_RunSettings.screenWidth = 640;
    g_RunSettings.screenHeight = 480;
  }
  void TearDown() override {
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  // A white frame, then the status overlay as a drawn frame ends.
  void DrawFrame() {
    DxSetDrawScreen(kDxBackScreen);
    DxDrawBox(0, 0, 640, 480, DxGetColor(255, 255, 255), 1);
    DrawStatusOverlay();
  }
  static uint32_t At(int x, int y) { return narv::platform::State().back->Row(y)[x] & 0xFFFFFF; }
  static int Red(uint32_t p) { return static_cast<int>(p >> 16); }
  static int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
  // Pixels of a box that are clearly lighter than the dimmed page around
  // them: text.
  static int TextPixels(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += Green(At(x, y)) > 140 ? 1 : 0;
    }
    return n;
  }
  static int HeadingPixels(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = At(x, y);
        n += Red(p) > 150 && Red(p) - Green(p) > 60 ? 1 : 0;
      }
    }
    return n;
  }
};

TEST_F(DebugPageTest, DrawnOnlyInTestPlayWhileF8IsHeld) {
  struct Case {
    const char* what;
    int testPlay, f8Held;
    bool drawn;
  };
  const Case cases[] = {
      {"test play with F8 held", 1, 1, true},
      {"test play without F8", 1, 0, false},
      {"F8 held outside test play", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_RunSettings.testPlay = c.testPlay;
    g_Input.f8Held = static_cast<uint8_t>(c.f8Held);
    DrawFrame();
    if (!c.drawn) {
      EXPECT_EQ(At(600, 250), 0xFFFFFFu);
      continue;
    }
    // Black at 180 of 255 over white leaves 75; the picture-number box adds
    // black at 120 below y 300.
    EXPECT_NEAR(Green(At(600, 250)), 75, 1);
    EXPECT_NEAR(Green(At(600, 400)), 75 * 135 / 255, 2);
    // The headings in their colour: parallel commons on line 22, running
    // events 15 lower, loaded sprites at (320, 62).
    EXPECT_GT(HeadingPixels(0, 22, 110, 34), 20);
    EXPECT_GT(HeadingPixels(0, 37, 110, 49), 20);
    EXPECT_GT(HeadingPixels(320, 62, 440, 74), 20);
    EXPECT_GT(TextPixels(0, 0, 400, 12), 50) << "the summary line";
  }
}

TEST_F(DebugPageTest, ListsTheRunningParallelCommonsAndTheMainEventsChain) {
  g_RunSettings.testPlay = 1;
  g_Input.f8Held = 1;
  DrawFrame();
  EXPECT_EQ(TextPixels(120, 22, 640, 34), 0) << "nothing runs in parallel";
  EXPECT_EQ(TextPixels(120, 37, 640, 49), 0) << "the main interpreter is idle";

  ParallelCommonEventSlot running;
  running.commonEventId = 7;
  running.interpreters.emplace_back();
  running.interpreters[0].line = 3;
  ParallelCommonEventSlot idle;
  idle.commonEventId = 8;
  g_MapState.parallelCommonEvents = {idle, running};
  EventCommandList list(4);
  g_MainInterpreter.StartOwnCommands(list);
  g_MainInterpreter.mapEventId = 2;
  EventInterpreter& child = g_MainInterpreter.AddChild();
  child.commonEventId = 5;
  DrawFrame();
  const int parallel = TextPixels(120, 22, 640, 34);
  EXPECT_GT(parallel, 10) << "one entry from x 120";
  EXPECT_EQ(TextPixels(180, 22, 640, 34), 0) << "only the slot with an interpreter";
  const int chain = TextPixels(120, 37, 640, 49);
  EXPECT_GT(chain, 100) << "two entries joined on the heading's line";
  EXPECT_EQ(TextPixels(0, 49, 640, 61), 0) << "four entries fit on a line";
}

}  // namespace
}  // namespace narv
