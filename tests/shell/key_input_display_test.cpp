/*
 * Checks where, when and in which colours a typed text input is drawn, by looking at the pixels of
 * the back buffer. The fixture opens one input holding "HHHH", and a test makes it show by storing
 * the handle in an interpreter's textInputHandle. It then draws through ApplyKeyInputColors for
 * one interpreter, DrawOpenKeyInputs for the running ones, or a whole GameScene frame, and InkOf
 * counts what came out. The colours come from rows 10 and 11 of system table 12, which the fixture
 * fills.
 */
#include "shell/key_input_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/game_event.h"
#include "map/map_state.h"
#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/dx_text.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "shell/shell_steps.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

constexpr uint32_t kTextRgb = 0xFAC814;   // row 10
constexpr uint32_t kCaretRgb = 0x00C85A;  // row 11, its red given as -30

struct Ink {
  int count = 0, other = 0;  // pixels of the colour, lit pixels of any other
  // The box starts inside out, so the first matching pixel sets all four edges. With no match x1
  // and y1 stay -1.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

// alsoFine is a second colour that does not count as other. Its default can match no pixel,
// because pixels are cut to 24 bits first. Black is taken as background and never counts as other.
Ink InkOf(uint32_t rgb, uint32_t alsoFine = 0xFFFFFFFF) {
  const auto& b = *narv::platform::State().back;
  Ink ink;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const uint32_t p = b.Row(y)[x] & 0xFFFFFF;
      if (p == rgb) {
        ++ink.count;
        ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
        ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
      } else if (p != 0 && p != alsoFine) {
        ++ink.other;
      }
    }
  }
  return ink;
}

class KeyInputDisplay : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetAllSubsystems();
    ResetInterpreterHost();
    g_MapState.currentMapId = 1;
    ASSERT_EQ(DxInit(), 0);
    // The colour list: rows 10, 11 and 12 colour the input.
    g_SystemDb.tables.assign(13, DbTable());
    g_SystemDb.types.assign(13, DbType());
    DbTable& colours = g_SystemDb.tables[12];
    colours.slots = {1000, 1001, 1002};
    colours.rows.assign(13, DbRow());
    // White in the other rows makes a colour read from the wrong row show up as neither expected
    // colour.
    for (DbRow& row : colours.rows) row.ints = {255, 255, 255};
    colours.rows[10].ints = {0xFA, 0xC8, 0x14};
    colours.rows[11].ints = {-30, 0xC8, 0x5A};
    colours.rows[12].ints = {0x10, 0x20, 0x30};
    g_SystemState.keyInputTextX = 100;
    g_SystemState.keyInputTextY = 50;
    g_SystemState.keyInputTextSmoothing = 0;
    DxSetUseIme(1);
    input_ = DxCreateKeyInput(40, 1, 0, 0);
    ASSERT_GT(input_, 0);
    DxSetActiveKeyInput(input_);
    // Goes to the active input, so it has to come after DxSetActiveKeyInput.
    PlatformTest_Text("HHHH");
  }
  void TearDown() override {
    g_MainInterpreter = EventInterpreter();
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  // Draws what ApplyKeyInputColors draws for `it` on a cleared screen.
  static void DrawFor(EventInterpreter& it) {
    DxClearDrawScreen();
    ApplyKeyInputColors(it);
  }

  int input_ = 0;
};

TEST_F(KeyInputDisplay, TheInnermostCalledEventsInputIsDrawnInItsColoursAtThePlace) {
  EventInterpreter caller;
  // called refers into caller's children, so it must not be used once children is cleared below.
  EventInterpreter& called = caller.AddChild();
  called.textInputHandle = input_;
  DrawFor(caller);
  const Ink text = InkOf(kTextRgb, kCaretRgb);
  ASSERT_GT(text.count, 20);
  EXPECT_EQ(text.other, 0) << "unsmoothed: only the two colours";
  // The text starts at the set place, with up to 9 pixels allowed for the blank edge of the first
  // letter.
  EXPECT_GE(text.x0, 100);
  EXPECT_LT(text.x0, 110);
  EXPECT_GE(text.y0, 50);
  EXPECT_LT(text.y1, 90);
  const Ink caret = InkOf(kCaretRgb, kTextRgb);
  ASSERT_GT(caret.count, 0) << "the caret in row 11's colour, its negative red taken as 0";
  EXPECT_GT(caret.x0, text.x1) << "the caret stands after the text";

  // An input the caller opened waits undrawn while the called event runs.
  called.textInputHandle = 0;
  caller.textInputHandle = input_;
  DrawFor(caller);
  EXPECT_EQ(InkOf(kTextRgb).count, 0);
  caller.children.clear();
  DrawFor(caller);
  EXPECT_GT(InkOf(kTextRgb).count, 0) << "drawn once the call has returned";
  caller.textInputHandle = 0;

  // The place is in game pixels: a half-size game draws at twice it.
  EventInterpreter alone;
  alone.textInputHandle = input_;
  g_RunSettings.screenScale = 2;
  DrawFor(alone);
  const Ink scaled = InkOf(kTextRgb, kCaretRgb);
  EXPECT_GE(scaled.x0, 200);
  EXPECT_LT(scaled.x0, 210);
  EXPECT_GE(scaled.y0, 100);
  g_RunSettings.screenScale = 1;
  alone.textInputHandle = 0;
}

TEST_F(KeyInputDisplay, TheSmoothingSettingChoosesTheFontType) {
  EventInterpreter it;
  it.textInputHandle = input_;
  // Smoothed text has pixels between the colour and the black behind it;
  // a value past 3 leaves the type as it was.
  struct Step {
    int32_t smoothing;
    bool smoothed;
  };
  // The order matters: 7 keeps the type of the row before it, so it is smoothed after 1 and
  // unsmoothed after 0.
  for (const Step& s : {Step{1, true}, Step{7, true}, Step{0, false}, Step{7, false}, Step{2, false}, Step{3, true}}) {
    SCOPED_TRACE(s.smoothing);
    g_SystemState.keyInputTextSmoothing = s.smoothing;
    DrawFor(it);
    const Ink ink = InkOf(kTextRgb, kCaretRgb);
    // Without this, a draw that put out nothing would pass as unsmoothed.
    EXPECT_GT(ink.count + ink.other, 0);
    EXPECT_EQ(ink.other > 0, s.smoothed);
  }
  it.textInputHandle = 0;
}

TEST_F(KeyInputDisplay, EveryKindOfInterpreterShowsItsInput) {
  const auto drawn = [] {
    DxClearDrawScreen();
    DrawOpenKeyInputs();
    return InkOf(kTextRgb).count > 0;
  };
  EXPECT_FALSE(drawn()) << "no input open anywhere";
  g_MainInterpreter.textInputHandle = input_;
  EXPECT_TRUE(drawn()) << "the main interpreter";
  // Each handle goes back to 0 before the next place is tried, so a hit can come from one
  // interpreter only.
  g_MainInterpreter.textInputHandle = 0;

  // The input goes in event 1 and not 0, so a search that stopped at the first event would fail.
  g_MapState.events.resize(2);
  g_MapState.events[1].Interpreters.resize(1);
  g_MapState.events[1].Interpreters[0].textInputHandle = input_;
  EXPECT_TRUE(drawn()) << "a map event's parallel page";
  g_MapState.events[1].Interpreters[0].textInputHandle = 0;

  g_MapState.parallelCommonEvents.resize(1);
  g_MapState.parallelCommonEvents[0].interpreters.resize(1);
  g_MapState.parallelCommonEvents[0].interpreters[0].textInputHandle = input_;
  EXPECT_TRUE(drawn()) << "a parallel common event";
  g_MapState.parallelCommonEvents[0].interpreters[0].textInputHandle = 0;
}

TEST_F(KeyInputDisplay, AColourListWithoutTheInputsRowsIsNotReportedEveryFrame) {
  int reports = 0;
  class Counted : public ErrorReporter {
   public:
    explicit Counted(int& count) : count_(count) {}
    void Report(bool, std::string, std::string, std::string) override { ++count_; }
    bool GateOpen() override { return true; }

   private:
    int& count_;
  } reporter(reports);
  SetErrorReporter(&reporter);
  EventInterpreter it;
  it.textInputHandle = input_;
  struct Case {
    const char* what;
    int rows, fields;
  };
  // The first table lacks rows 10 and 11; the second has them but a single field, so green and
  // blue are missing.
  for (const Case& c : {Case{"one row", 1, 3}, Case{"the rows but one field", 13, 1}}) {
    SCOPED_TRACE(c.what);
    reports = 0;
    DbTable& colours = g_SystemDb.tables[12];
    colours.slots.resize(static_cast<size_t>(c.fields));
    colours.rows.resize(static_cast<size_t>(c.rows));
    // Three frames, and none of them may report, not even the first.
    for (int frame = 0; frame < 3; ++frame) DrawFor(it);
    EXPECT_EQ(reports, 0);
  }
  // The reporter is a local of this test and must be taken out before it goes.
  SetErrorReporter(nullptr);
  it.textInputHandle = 0;
}

// The frame's own steps stand still, and the transition covers the screen,
// so what is seen on top is what comes after it.
class CoveringSteps : public ShellSteps {
 public:
  // Installs itself on construction and takes itself out on destruction, so a frame must be run
  // while the object lives.
  CoveringSteps() { SetShellSteps(this); }
  ~CoveringSteps() override { SetShellSteps(nullptr); }
  void UpdateMap() override {}
  void RunInterpreter(EventInterpreter&) override {}
  void DrawMapScene(GameScene&) override {}
  // 0x202020 is neither the text nor the caret colour, so InkOf can tell the cover from the input.
  void DrawTransition() override { DxDrawBox(0, 0, 640, 480, 0x202020, 1); }
};

TEST_F(KeyInputDisplay, AFrameDrawsTheInputOverTheTransitionButNotDuringATransfersFade) {
  CoveringSteps steps;
  auto scene = std::make_unique<GameScene>();
  g_GameStateBlock.RunState = 1;
  g_MainInterpreter.textInputHandle = input_;
  scene->drawThisFrame = 1;
  scene->UpdateFrame();
  // The box covers the whole screen, so text drawn before the transition would leave no pixel to
  // count.
  EXPECT_GT(InkOf(kTextRgb, 0x202020).count, 0) << "the typed text stands over the transition";

  // While a transfer's fade holds the screen, nothing but the fade is drawn.
  g_GameStateBlock.transition.TransitionCapturePending = 1;
  scene->drawThisFrame = 1;
  scene->UpdateFrame();
  // The handle is still set, so the pending capture alone keeps the text away.
  EXPECT_EQ(InkOf(kTextRgb).count, 0);
  g_GameStateBlock.transition.TransitionCapturePending = 0;
  g_MainInterpreter.textInputHandle = 0;
}

}  // namespace
}  // namespace narv
