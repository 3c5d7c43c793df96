/*
 * Checks how the frame loop paces, draws, presents and ends its passes. StartCase builds a fresh
 * platform, subsystems and scene; Run then hands control to FrameLoop until the loop returns, so a
 * test can act meanwhile only through the callback at the end of a pass. The observer stores what
 * each pass left in the scene and the shared globals, and the tests compare these records by
 * index. Pass numbers count from 1 but passes_ from 0, so pass 6 is passes_[5].
 */
#include "shell/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "map/map_state.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "platform/testing_pad.h"
#include "shell/entry.h"
#include "shell/frame_rate.h"
#include "shell/game_scene.h"
#include "shell/input_state.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "support/test_support.h"
#include "shell/recording_steps.h"

namespace narv {
namespace {

// Runs the frame loop on a bare scene; the observer sees every pass end.
class FrameLoopTest : public test::PlatformTest {
 protected:
  struct Pass {
    bool drawn;
    int64_t startMicros;
    int measuredFps;
  };

  void SetUp() override { StartCase(); }
  void TearDown() override {
    SetFramePassObserver(nullptr);
    scene_.reset();
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  // A fresh platform and subsystems and a running scene.
  void StartCase() {
    SetFramePassObserver(nullptr);
    scene_.reset();
    passes_.clear();
    PlatformTest::SetUp();
    ResetAllSubsystems();
    ASSERT_EQ(DxInit(), 0);
    scene_ = std::make_unique<GameScene>();
    g_GameStateBlock.RunState = 1;
    g_MapState.currentMapId = 0;  // already on a map: no start transfer
  }

  // Runs until `passes` passes have ended (then the window closes) or the
  // loop returns; `each` runs at the end of every pass.
  void Run(int passes, std::function<void(int)> each = {}) {
    passes_.clear();
    SetFramePassObserver([&, passes, each](int pass) {
      // Recorded before the callback runs, so a change made there shows up only from the next
      // pass. A frame still waiting to be presented marks the pass as drawn.
      passes_.push_back({scene_->presentPending != 0, scene_->lastStartMicros, g_SystemState.MeasuredFps});
      if (each) each(pass);
      if (pass >= passes) PlatformTest_CloseWindow();
    });
    FrameLoop(*scene_);
  }

  std::string DrawPattern(size_t from, size_t count) const {
    std::string s;
    for (size_t i = from; i < from + count && i < passes_.size(); ++i) s += passes_[i].drawn ? 'D' : '.';
    return s;
  }

  std::unique_ptr<GameScene> scene_;
  std::vector<Pass> passes_;
};

TEST_F(FrameLoopTest, HoldsSixtyPassesPerSecondOnceTheRateIsMeasured) {
  Run(1000);
  ASSERT_EQ(passes_.size(), 1000u);
  const auto first = std::find_if(passes_.begin(), passes_.end(), [](const Pass& p) { return p.measuredFps >= 54; });
  ASSERT_NE(first, passes_.end());
  EXPECT_LT(first - passes_.begin(), 100) << "the precise regime starts within the first seconds";
  // Starting two passes on leaves out the interval in which the regime changes. Passes 16,700 us
  // apart make 59.9 a second, which the measured rate shows as 60.
  for (auto p = first + 2; p != passes_.end(); ++p) {
    ASSERT_EQ(p->startMicros - (p - 1)->startMicros, 16'700) << "pass " << (p - passes_.begin());
  }
  EXPECT_EQ(passes_.back().measuredFps, 60);
  EXPECT_EQ(g_SystemState.playTimeSeconds, (passes_.back().startMicros - passes_.front().startMicros) / 1'000'000);
}

TEST_F(FrameLoopTest, FrameSkipDrawsEverySecondOrFourthPass) {
  struct Case {
    float drawStep;
    int period;
  };
  // The period is 1 / drawStep: at 0.25 the 40 passes checked must hold 10 drawn ones, 4 apart.
  const Case cases[] = {{1.0f, 1}, {0.5f, 2}, {0.25f, 4}};
  for (const Case& c : cases) {
    StartCase();
    g_SystemState.drawStep = c.drawStep;
    Run(240);
    ASSERT_GE(passes_[200].measuredFps, 54) << "the precise regime";
    std::vector<int> drawn;
    for (int i = 200; i < 240; ++i) {
      if (passes_[i].drawn) drawn.push_back(i);
    }
    ASSERT_EQ(drawn.size(), 40u / c.period) << c.drawStep;
    for (size_t i = 1; i < drawn.size(); ++i) EXPECT_EQ(drawn[i] - drawn[i - 1], c.period) << c.drawStep;
  }
}

TEST_F(FrameLoopTest, CatchUpSkipsALatePassAndDrawsTheNext) {
  struct Case {
    std::vector<int> latePasses;  // passes after which the clock jumps 40 ms
    const char* pattern;          // passes 4 to 9
    const char* what;
  };
  const Case cases[] = {
      {{5}, "DD.DDD", "one late pass is left undrawn, the next is drawn"},
      {{5, 6}, "DD.DDD", "the second late pass in a row is drawn after all"},
      {{}, "DDDDDD", "on time every pass is drawn"},
  };
  for (const Case& c : cases) {
    StartCase();
    // The jump comes at the end of a pass, so it is the next one that starts late: after pass 5 it
    // leaves pass 6 undrawn, the third character of the pattern. With {5, 6} pass 7 is late too,
    // yet drawn.
    Run(10, [&](int pass) {
      if (std::count(c.latePasses.begin(), c.latePasses.end(), pass)) PlatformTest_AdvanceClock(40);
    });
    ASSERT_EQ(passes_.size(), 10u);
    // Ten passes of about 17 ms and at most 80 ms of jumps end near 250 ms, before a rate is known
    // at 500 ms.
    EXPECT_EQ(passes_[5].measuredFps, 0) << "still the catch-up regime";
    EXPECT_EQ(DrawPattern(3, 6), c.pattern) << c.what;
  }
}

TEST_F(FrameLoopTest, ADrawnFrameIsPresentedAtTheNextPass) {
  int presentedBefore = -1;
  Run(3, [&](int pass) {
    if (pass == 1) presentedBefore = PlatformTest_FrameCount();
  });
  EXPECT_EQ(presentedBefore, 0) << "the first pass has nothing to present";
  EXPECT_EQ(PlatformTest_FrameCount(), 2) << "the last pass's frame stays unpresented";
}

TEST_F(FrameLoopTest, LeavingTheLoop) {
  struct Case {
    std::function<void()> atPass2;
    int runState;
    bool leavingSteps;
    const char* what;
  };
  const Case cases[] = {
      {[] { g_GameStateBlock.RunState = 0; }, 0, true, "back to the title: windows closed, sounds released"},
      {[] { g_Shell.replay.active = 1, g_Shell.replay.finished = 1; }, 0, false, "a finished replay goes back to the title"},
      {[] { PlatformTest_CloseWindow(); }, 1, false, "a closed window returns at once"},
  };
  for (const Case& c : cases) {
    StartCase();
    test::RecordingSteps steps;
    Run(100, [&](int pass) {
      if (pass == 2) {
        c.atPass2();
        // Cleared after the change, so the checks below see only calls made once pass 2 has ended.
        steps.clear();
      }
    });
    // A RunState of 0 or a finished replay still lets pass 3 run to its end, while a closed window
    // allows no further pass.
    EXPECT_EQ(passes_.size(), c.runState == 1 ? 2u : 3u) << c.what;
    EXPECT_EQ(g_GameStateBlock.RunState, c.runState) << c.what;
    const auto& calls = steps.calls();
    const auto has = [&](const char* name) { return std::find(calls.begin(), calls.end(), name) != calls.end(); };
    EXPECT_EQ(has("SoundManager::StopSe"), c.leavingSteps) << c.what;
    EXPECT_EQ(has("MessageWindow::Close"), c.runState == 0) << c.what;
    EXPECT_EQ(g_Shell.replay.active, 0) << c.what;
  }
}

TEST_F(FrameLoopTest, FastReplayFollowsTheLiveButtons) {
  g_Shell.replay.active = 1;
  g_Shell.replay.record = ReplayRecord(ReplayRecord::NoEntries{});
  // A hundred equal polls outlast the ten passes, so neither the content nor the end of the
  // recording can cause the changes of speed.
  for (int i = 0; i < 100; ++i) g_Shell.replay.record.RecordPoll(0);
  g_Shell.replay.record.CloseRun();
  std::vector<int> intervals;
  Run(10, [&](int pass) {
    intervals.push_back(scene_->frameInterval);
    if (pass == 1) PlatformTest_KeyDown(kKeyEnter);
    if (pass == 3) PlatformTest_KeyDown(kKeyLeftShift);
    if (pass == 5) PlatformTest_KeyDown(kKeyEsc);
  });
  // A key pressed at the end of a pass acts from the next: Enter after pass 1 gives 5 in passes 2
  // and 3, Shift after pass 3 gives 1 from pass 4. Esc after pass 5 leaves two more entries,
  // passes 6 and 7.
  EXPECT_EQ(intervals, (std::vector<int>{17, 5, 5, 1, 1, 1, 1})) << "held decide speeds up, sub even more";
  EXPECT_EQ(g_GameStateBlock.RunState, 0) << "cancel ends the replay at the next pass";
  EXPECT_EQ(g_Shell.replay.active, 0);
}

TEST_F(FrameLoopTest, FastReplayDoesNotSpeedUpThePreciseRegime) {
  g_Shell.replay.active = 1;
  g_Shell.replay.record = ReplayRecord(ReplayRecord::NoEntries{});
  for (int i = 0; i < 400; ++i) g_Shell.replay.record.RecordPoll(0);
  g_Shell.replay.record.CloseRun();
  Run(300, [&](int pass) {
    if (pass == 150) PlatformTest_KeyDown(kKeyEnter);
  });
  ASSERT_EQ(passes_.size(), 300u);
  ASSERT_GE(passes_[150].measuredFps, 54);
  // Shows that the key was noticed; without this the even spacing below would prove nothing.
  EXPECT_EQ(scene_->frameInterval, 5);
  for (size_t i = 160; i < passes_.size(); ++i) {
    ASSERT_EQ(passes_[i].startMicros - passes_[i - 1].startMicros, 16'700) << "pass " << i;
  }
}

TEST_F(FrameLoopTest, AHatOffCentreAtTheStartIsNotTrustedUntilCentred) {
  PadDirectState pad{};
  // For a hat 0 is a direction, straight up, so a zeroed state is not a centred one. 9000 is
  // right, in hundredths of a degree.
  for (auto& p : pad.pov) p = -1;
  pad.pov[0] = 9000;
  PlatformTest_PadState(pad, nullptr);
  std::vector<int> right;
  Run(4, [&](int pass) {
    right.push_back(g_Input.rightHeld);
    pad.pov[0] = pass == 1 ? -1 : 9000;
    PlatformTest_PadState(pad, nullptr);
  });
  EXPECT_EQ(right, (std::vector<int>{0, 0, 1, 1}));
}

}  // namespace
}  // namespace narv
