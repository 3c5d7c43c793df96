#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/debug_watch.h"
#include "interpreter/interpreter_host.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "platform/testing.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using test::VarOp;

std::string Set(int n, int32_t k) { return VarOp(Var(n), k, 0, 0, 0); }

// A command line from its int arguments as the editor lays them out (index 0
// the code) and an optional text.
std::string Line(const std::vector<int32_t>& ints, const std::string& text = "") {
  std::string line;
  for (int32_t v : ints) line += (line.empty() ? "" : " ") + std::to_string(v);
  if (!text.empty()) line += " : " + text;
  return line;
}

struct DebugLog {
  bool open = true;
  std::string text;
  int shutDowns = 0;
};
DebugLog* g_Log = nullptr;

// The debug window and the program's end are the test's log; the return
// to the title is noted where the test points.
class LoggingShell : public test::TestShellHost {
 public:
  using TestShellHost::TestShellHost;
  bool DebugWindowOpen() override { return g_Log->open; }
  void AppendDebugText(const char* utf8) override { g_Log->text += utf8; }
  void ClearDebugText() override { g_Log->text.clear(); }
  void ShutDown() override { ++g_Log->shutDowns; }
  void SetResetHistory(int how) override {
    if (resetHistory != nullptr) *resetHistory = how;
  }
  int* resetHistory = nullptr;
};

// Transitions hold the events as the game's do.
class TransitionsHold : public InterpreterGameHost {
 public:
  bool TransitionHolds() override { return TransitionHoldsEvents(g_GameStateBlock.transition); }
};

class ScreenCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetGameStateGlobals();
    g_GameStateBlock.RunState = 1;
    commands::RegisterScreenCommands();
    commands::RegisterDebugCommands();
    commands::RegisterGameCommands();
    g_Log = &log_;
    SetInterpreterGameHost(&gameHost_);
    SetInterpreterShellHost(&shell_);
  }
  void TearDown() override {
    g_Log = nullptr;
    ResetGameStateGlobals();
    CommandTest::TearDown();
  }
  // A frame of the game: the interpreter, then the transition's countdown
  // and its drawing, which ends it.
  void GameFrame() {
    Frame(main_);
    StepTransition(g_GameStateBlock.transition, 1);
    DrawTransition(g_GameStateBlock.transition);
  }
  void Start(const std::string& lines) {
    AddCommonEvent(0, lines);
    main_.isMain = 1;
    main_.StartCommonEvent(0);
    main_.commonEventId = 0;
  }
  DebugLog log_;
  LoggingShell shell_{gameJustLoaded_};
  TransitionsHold gameHost_;
  GameStateBlock& b = g_GameStateBlock;
};

TEST_F(ScreenCommandTest, TransitionSettingStoresItsArgumentsAndPrepares) {
  struct Case {
    std::string line;
    int32_t index, frames;
    uint8_t wait, crossFade;
  };
  SetV(3, 45);
  const Case cases[] = {
      {"160 -1 30", -1, 30, 0, 1},
      {"160 -1 " + std::to_string((1 << 16) | 0x12345), -1, 0x2345, 1, 1},  // frames in the low 16 bits
      {"160 -1 65536 2000003", -1, 45, 1, 1},                              // frames read from a variable
      {"160 4 10", 4, 10, 0, 0},                                            // a rule-image row wipes
  };
  for (const Case& c : cases) {
    RunCommon(c.line);
    EXPECT_EQ(g_SystemState.TransitionSettingIndex, c.index) << c.line;
    EXPECT_EQ(g_SystemState.TransitionSettingFrames, c.frames) << c.line;
    EXPECT_EQ(g_SystemState.TransitionSettingWait, c.wait) << c.line;
    EXPECT_EQ(b.transition.PreparedFrames, c.frames) << c.line;
    EXPECT_EQ(b.transition.TransitionWait, c.wait) << c.line;
    EXPECT_EQ(b.transition.PreparedCrossFade, c.crossFade) << c.line;
  }
}

// The prepare command is tried again every frame while a window is open;
// then it holds the screen, and the execute command starts from it.
TEST_F(ScreenCommandTest, PrepareWaitsForOpenWindowsThenExecuteStarts) {
  b.message.WindowOpen = 1;
  Start("161\n" + Set(0, 1) + "\n162\n" + Set(0, 2));
  for (int i = 0; i < 3; ++i) GameFrame();
  EXPECT_EQ(V(0), 0);
  EXPECT_EQ(b.transition.TransitionScreenHeld, 0);
  b.message.WindowOpen = 0;
  Frame(main_);
  EXPECT_EQ(V(0), 2);
  EXPECT_EQ(b.transition.TransitionScreenHeld, 0);
  EXPECT_EQ(b.transition.TransitionActive, 1);
  EXPECT_EQ(b.transition.TransitionCounter, 20);
}

TEST_F(ScreenCommandTest, ExecuteWithoutPrepareCapturesAndStartsAtOnce) {
  Start("162\n" + Set(0, 1));
  Frame(main_);
  EXPECT_EQ(b.transition.TransitionActive, 1);
  EXPECT_EQ(b.transition.TransitionScreenHeld, 0);
  EXPECT_EQ(b.transition.TransitionFrames, 20);
  EXPECT_EQ(V(0), 1) << "without the wait flag the event goes on while the transition runs";
}

// With the wait flag, or while a second execute finds one running, the
// event waits for the transition to end.
TEST_F(ScreenCommandTest, WaitFlagAndARunningTransitionHoldTheEvent) {
  Start("160 -1 " + std::to_string((1 << 16) | 5) + "\n162\n" + Set(0, 1) + "\n160 -1 5\n162\n162\n" + Set(1, 1));
  // The frame in which each variable is set, and whether a transition was
  // still running in the frame before.
  int setV0 = -1, setV1 = -1;
  bool runningBeforeV1 = false;
  for (int frame = 0; frame < 40 && main_.Running(); ++frame) {
    const bool running = b.transition.TransitionActive != 0;
    GameFrame();
    if (setV0 < 0 && V(0) == 1) setV0 = frame;
    if (setV1 < 0 && V(1) == 1) {
      setV1 = frame;
      runningBeforeV1 = running;
    }
  }
  // A five-frame transition started in frame 0 is drawn with 3 to 0 frames
  // left in frames 0 to 3 and ends in frame 4; the event goes on in the
  // next. The second one starts in that frame and holds the next execute
  // for as long.
  EXPECT_EQ(setV0, 5);
  EXPECT_EQ(setV1, 10) << "the second execute waits for the first transition";
  EXPECT_FALSE(runningBeforeV1);
}

// The frames read from a variable may be any int32: a length of 0 or less
// ends the transition in the frame it starts, the largest runs on, and the
// counters never go below -10.
TEST_F(ScreenCommandTest, TransitionFramesFromAVariableMayBeAnyInt32) {
  for (const int32_t frames : {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(frames);
    SetV(0, 0);
    SetV(3, frames);
    Start("160 -1 0 2000003\n162\n" + Set(0, 1));
    for (int frame = 0; frame < 3; ++frame) GameFrame();
    EXPECT_EQ(V(0), 1);
    EXPECT_EQ(b.transition.TransitionFrames, frames);
    EXPECT_GE(b.transition.TransitionCounter, -10);
    EXPECT_GE(b.transition.TransitionFramesLeft, -10);
    EXPECT_EQ(b.transition.TransitionActive, frames > 0 ? 1 : 0);
    b.transition.TransitionActive = 0;
  }
}

TEST_F(ScreenCommandTest, FreezeUnfreezeAndEndOfGame) {
  RunCommon("177");
  EXPECT_EQ(g_SystemState.MapSceneLive, 0);
  RunCommon("178");
  EXPECT_EQ(g_SystemState.MapSceneLive, 1);
  int resetHistory = 0;
  shell_.resetHistory = &resetHistory;
  RunCommon("174\n" + Set(0, 1));
  EXPECT_EQ(b.RunState, 0);
  EXPECT_EQ(resetHistory, 2) << "returned to the title by the command";
  EXPECT_EQ(V(0), 0);
  b.RunState = 1;  // the title starts the game again
  RunCommon("175\n" + Set(0, 1));
  EXPECT_EQ(b.RunState, -1);
  EXPECT_EQ(log_.shutDowns, 1);
  EXPECT_FALSE(main_.Running());
  EXPECT_EQ(V(0), 0);
}

TEST_F(ScreenCommandTest, DebugTextWatchesAndLines) {
  struct Case {
    bool windowOpen;
    std::string text;
    int32_t commonEvent;
    std::string log;  // what the debug log gains
    std::vector<int32_t> pictures, variables;
  };
  const Case cases[] = {
      {true, "PictureWatch:ON=5", 0, "# 開始 ﾋﾟｸﾁｬ番号監視 5\r\n", {5}, {}},
      {false, "PictureWatch:ON=\\v[0]", 0, "", {5, 7}, {}},  // expanded; closed window: no line
      {true, "PictureWatch:OFF=5", 0, "# 終了 ﾋﾟｸﾁｬ番号監視 5\r\n", {7}, {}},
      {true, "PictureWatch:TOGGLE=7", 0, "", {7}, {}},
      {true, "ValWatch:ON=1600001", 3, "# 開始 変数監視=> 15000301\r\n", {7}, {15'000'301}},
      {true, "ValWatch:OFF=1600001", 3, "# 停止 変数監視=> 15000301\r\n", {7}, {}},
      {true, "ValWatch:ON=1100001", 3, "", {7}, {}},  // a map event's self variable without one
      {true, "two\nlines", 2, "two\r\nlines -->[ｺﾓﾝ2/0行]\r\n", {7}, {}},
      {false, "not kept", 2, "", {7}, {}},
  };
  SetV(0, 7);
  for (const Case& c : cases) {
    log_.open = c.windowOpen;
    log_.text.clear();
    AddCommonEvent(c.commonEvent, "106 : -").commands[0].texts[0] = c.text;
    RunAdded(c.commonEvent);
    EXPECT_EQ(log_.text, c.log) << c.text;
    EXPECT_EQ(std::vector<int32_t>(g_WatchedPictures.begin(), g_WatchedPictures.end()), c.pictures) << c.text;
    EXPECT_EQ(std::vector<int32_t>(g_WatchedVariables.begin(), g_WatchedVariables.end()), c.variables) << c.text;
  }
  EXPECT_EQ(reports_.size(), 1u) << "the self variable without a map event is reported";

  log_.open = false;
  RunCommon("106 : MessageBox:value \\v[0]");
  EXPECT_EQ(PlatformTest_LastMessageBox().caption, "Message");
  EXPECT_EQ(PlatformTest_LastMessageBox().text, "value 7");

  log_.text = "kept";
  RunCommon("107");
  EXPECT_EQ(log_.text, "kept") << "the log is cleared only while the window is open";
  log_.open = true;
  RunCommon("107");
  EXPECT_EQ(log_.text, "");
}

TEST_F(ScreenCommandTest, ScreenToneAndFlash) {
  ScreenEffects& e = g_SystemState.effects;
  e.tone = {10, 20, 30};
  // Percentages in the option word: red bits 0-7, green 8-15, blue 16-23.
  RunCommon(Line({151, 0 | (100 << 8) | (200 << 16), 0}));
  EXPECT_EQ(e.toneTarget, (std::array<int16_t, 3>{-255, 0, 255}));
  EXPECT_EQ(e.toneStart, (std::array<int16_t, 3>{10, 20, 30})) << "the change starts from the current tone";
  EXPECT_EQ(e.toneFramesLeft, 1) << "0 frames: done after one step";
  EXPECT_EQ(e.toneFrames, 1);
  // Six ints: the percentages are read from ints 3-5 in place of the word's.
  SetV(4, 150);
  RunCommon(Line({151, 100 | (100 << 8) | (100 << 16), 29, 50, Var(4), 1000}));
  EXPECT_EQ(e.toneTarget, (std::array<int16_t, 3>{-127, 127, 2295})) << "a channel beyond 200 is not held at 255";
  EXPECT_EQ(e.toneFramesLeft, 30);
  // Bit 24: a flash, its colour 255 above the tone value.
  RunCommon(Line({151, (1 << 24) | 100 | (0 << 8) | (200 << 16), 9}));
  EXPECT_EQ(e.flash.colour, (std::array<int16_t, 3>{255, 0, 510}));
  EXPECT_EQ(e.flash.framesLeft, 10);
  EXPECT_EQ(e.flash.frames, 10);
  EXPECT_EQ(e.toneTarget, (std::array<int16_t, 3>{-127, 127, 2295})) << "a flash leaves the tone";
}

// Percentages outside 0-200 scale on as the ones inside do; only the 16 bits
// the tone and flash keep (and saves carry) bound them.
TEST_F(ScreenCommandTest, ToneAndFlashPercentagesOutsideTheirRangeScaleOn) {
  ScreenEffects& e = g_SystemState.effects;
  struct Case {
    const char* what;
    int32_t percent;
    int16_t tone, flash;
  };
  const Case cases[] = {
      {"300", 300, 510, 765},
      {"-100", -100, -510, -255},
      {"201 truncates toward zero", 201, 257, 512},
      {"-1 truncates toward zero", -1, -257, -2},
      {"beyond 16 bits", 20'000, 32'767, 32'767},
      {"below 16 bits", -20'000, -32'768, -32'768},
      {"the lowest number", std::numeric_limits<int32_t>::min(), -32'768, -32'768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetV(4, c.percent);
    RunCommon(Line({151, 0, 0, Var(4), 100, 100}));
    EXPECT_EQ(e.toneTarget, (std::array<int16_t, 3>{c.tone, 0, 0}));
    RunCommon(Line({151, 1 << 24, 0, Var(4), 100, 100}));
    EXPECT_EQ(e.flash.colour, (std::array<int16_t, 3>{c.flash, 255, 255}));
  }
}

}  // namespace
}  // namespace narv
