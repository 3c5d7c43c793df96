#include "interpreter/dispatcher.h"

#include <gtest/gtest.h>

#include "fixture/common_event_writer.h"
#include "interpreter/interpreter_fixture.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"

namespace narv {
namespace {

using fixture::CommandsFromLines;
using test::InterpreterTest;

constexpr int32_t kTestCode = 450;  // no command of the game uses it

int g_calls = 0;
bool g_answer = true;
bool CountingHandler(EventInterpreter&) {
  ++g_calls;
  return g_answer;
}

class DispatcherTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    g_calls = 0;
    g_answer = true;
  }
  void Run(const std::string& lines) {
    main_.isMain = 1;
    main_.StartOwnCommands(CommandsFromLines(lines));
    Frame(main_);
  }
};

TEST_F(DispatcherTest, ExitKindsDecideWhatFollowsAHandler) {
  struct Case {
    CommandExit exit;
    bool answer;
    int lineAfter;     // where the run stands after the frame
    int32_t waitAfter;  // the wait after it has run in the same frame
  };
  // The list: the test command, then a wait of 5 frames.
  const Case cases[] = {
      {CommandExit::kNext, false, 1, 4},    // the answer is not looked at
      {CommandExit::kYield, false, 2, 4},   // back to the runner, which goes on
      {CommandExit::kResult, true, 2, 4},
      {CommandExit::kResult, false, 0, 0},  // the same command again next frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.exit) << " " << c.answer);
    RegisterCommand(kTestCode, &CountingHandler, c.exit);
    g_answer = c.answer;
    g_calls = 0;
    main_.waitFrames = 0;
    Run(std::to_string(kTestCode) + "\n180 5\n-1");
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(main_.waitFrames, c.waitAfter);
    if (c.waitAfter == 0) {
      EXPECT_EQ(main_.line, c.lineAfter);
      Frame(main_);
      EXPECT_EQ(g_calls, 2) << "runs again in the next frame";
    }
  }
}

TEST_F(DispatcherTest, UnknownCodesAndFilePseudoCodesAreSkipped) {
  // Codes the table does not list, and pseudo-codes without the targets the
  // speed-up pass gives them, do nothing.
  Run("12345\n250000\n103000 7\n498000\n179000\n1000\n1001\n-7\n180 5\n-1");
  EXPECT_EQ(main_.line, 9) << "every command ran through to the wait";
  EXPECT_EQ(main_.waitFrames, 4);

  // 1002 hands back to the runner.
  g_CommandStepCounter = 0;
  main_.waitFrames = 0;
  main_.StartOwnCommands(CommandsFromLines("1002\n180 3\n-1"));
  main_.ExecuteCommands();
  EXPECT_EQ(main_.line, 0);
}

TEST_F(DispatcherTest, PreparedJumpsStayInsideTheList) {
  EventCommandList list = CommandsFromLines("103000\n180 9\n103\n103\n180 5\n-1");
  list[0].jumpTargets = {3};  // after line 3
  main_.isMain = 1;
  main_.StartOwnCommands(list);
  Frame(main_);
  EXPECT_EQ(main_.waitFrames, 4) << "the comments were skipped";

  list[0].jumpTargets = {400};
  main_.waitFrames = 0;
  main_.StartOwnCommands(list);
  Frame(main_);
  EXPECT_EQ(main_.waitFrames, 8) << "a target outside the list is not taken";
}

TEST_F(DispatcherTest, ARunThatLeavesItsListEnds) {
  // A list without its end command, as only a damaged file could give.
  main_.isMain = 1;
  main_.StartOwnCommands(CommandsFromLines("0\n0"));
  Frame(main_);
  EXPECT_FALSE(main_.Running());
  EXPECT_EQ(main_.line, 0) << "ended at -1, then the runner's step";
}

TEST_F(DispatcherTest, StopsAtTheStepLimitAndWhileARestartIsPending) {
  main_.isMain = 1;
  main_.StartOwnCommands(CommandsFromLines("0\n0\n0\n180 5\n-1"));
  g_CommandStepCounter = kCommandStepLimit;
  EXPECT_TRUE(main_.ExecuteCommands());
  EXPECT_EQ(main_.line, -1) << "nothing ran";

  main_.line = 0;
  g_CommandStepCounter = kCommandStepLimit - 2;
  EXPECT_TRUE(main_.ExecuteCommands());
  EXPECT_EQ(main_.line, 1) << "two commands, then the limit";

  main_.line = 0;
  g_CommandStepCounter = 0;
  g_GameStateBlock.RestartPending = 1;
  EXPECT_TRUE(main_.ExecuteCommands());
  EXPECT_EQ(main_.line, -1);
}

TEST_F(DispatcherTest, TheListEndAndTheExitEndTheRun) {
  Run("172\n180 5\n-1");
  EXPECT_FALSE(main_.Running());
  EXPECT_EQ(main_.waitFrames, 0);
  Run("499 @3\n-1");
  EXPECT_EQ(main_.branchSlots[3], -100) << "a branch end marks its indent's block done";
}

}  // namespace
}  // namespace narv
