/*
 * Runs an event interpreter directly, without game data, and checks its bookkeeping around
 * commands. Variable writes go through a shell host that records the watch trace, so a test can
 * read which ID reached the store. Map queries go to small hosts that note the IDs they were asked
 * for. Further tests cover what ending, resetting, copying and moving an interpreter leave behind,
 * and how the condition of a parallel common event fills or empties its slot. The trace is a
 * global list, emptied before each test.
 */
#include "interpreter/event_interpreter.h"

#include <gtest/gtest.h>

#include "fixture/common_event_writer.h"
#include "interpreter/interpreter_fixture.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"
#include "interpreter/parallel_common_event.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {

using fixture::CommandsFromLines;
using test::InterpreterTest;

std::vector<std::string> g_trace;

// Traces the watched writes into g_trace: every variable, or the one named.
class TracingShell : public test::TestShellHost {
 public:
  using TestShellHost::TestShellHost;
  // A negative watchedOnly watches every ID; any other value narrows the trace to that one ID.
  bool WatchesVariable(int32_t id) override { return watchedOnly < 0 || id == watchedOnly; }
  void AppendDebugLine(const char* line) override { g_trace.emplace_back(line); }
  int32_t watchedOnly = -1;
};

class EventInterpreterTest : public InterpreterTest {
 protected:
  void SetUp() override {
    // The base SetUp resets the hosts and installs its own shell host, so the tracing one has to
    // be installed after it or it would be replaced.
    InterpreterTest::SetUp();
    g_trace.clear();
    // Every write is traced, so the trace shows the IDs the store is given.
    SetInterpreterShellHost(&shell_);
  }
  TracingShell shell_{gameJustLoaded_};
  // Cuts the ID out of the newest trace line: it starts after the four characters "=>  " and ends
  // at the next space. "# ValWatch=>  3000010 = abc" gives "3000010". An empty trace gives "none",
  // so a write that was not traced fails the comparison with a readable value.
  static std::string TracedId() {
    if (g_trace.empty()) return "none";
    const std::string& t = g_trace.back();
    const size_t at = t.find("=>  ") + 4;
    return t.substr(at, t.find(' ', at) - at);
  }
};

TEST_F(EventInterpreterTest, RelativeIdsBecomeAbsoluteBeforeTheStore) {
  struct Case {
    int32_t mapEvent, commonEvent, id;
    bool asString;
    const char* stored;
  };
  // Common self variables take 100 IDs per event and map events 10. Common event 7 with 1'600'003
  // gives 15'000'000 + 7 x 100 + 3 = 15'000'703, and map event 12 with 1'100'002 gives 1'000'000 +
  // 12 x 10 + 2 = 1'000'122. For the bounds, 300'000'000 x 10 already passes the int32 maximum, so
  // the sum is held at 2'147'483'647.
  const Case cases[] = {
      {-1, 7, 1'600'003, false, "15000703"},   // a common event's own self variable
      {12, -1, 9'190'001, false, "9100121"},   // the running map event's information
      {12, -1, 1'100'002, false, "1000122"},   // a map event's self variable
      {12, -1, 1'100'002, true, "1100002"},    // texts leave map-event self variables alone
      {-1, 40, 1'699'995, true, "15004095"},
      {5, 5, 2'000'123, false, "2000123"},     // absolute IDs pass unchanged
      // Event ids beyond any map end at the nearest bound instead of overflowing.
      {300'000'000, -1, 1'100'003, false, "2147483647"},
      {-300'000'000, -1, 9'190'004, false, "-2147483648"},
      {-300'000'000, -1, 9'190'009, true, "-2147483648"},
  };
  for (const Case& c : cases) {
    EventInterpreter in;
    in.mapEventId = c.mapEvent;
    in.commonEventId = c.commonEvent;
    // Without this, a case whose write leaves no trace would be compared with the ID of the case
    // before it.
    g_trace.clear();
    if (c.asString) {
      in.WriteString(c.id, "text");
    } else {
      in.WriteInt(c.id, 5);
    }
    EXPECT_EQ(TracedId(), c.stored) << c.id;
  }
}

TEST_F(EventInterpreterTest, LiteralsReadAsThemselvesAndAMissingMapEventIsReportedOnWrite) {
  EventInterpreter in;
  in.commonEventId = 3;
  EXPECT_EQ(in.ReadInt(999'999), 999'999);
  EXPECT_EQ(in.ReadInt(-40), -40);
  // The map event is -1 here, so the sum is 1'000'000 - 10 + 4 = 999'994. That is below 1'000'000
  // and therefore reads as the number itself. Reading reports nothing, while the write further
  // down does.
  EXPECT_EQ(in.ReadInt(1'100'004), 999'994) << "without a map event the translation gives a literal";

  in.WriteInt(1'100'000, 9);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(reports_[0].flushSaves);
  EXPECT_EQ(reports_[0].message,
            "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => 1100000");
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the location open.
  EXPECT_EQ(reports_[0].location.rfind("処理地点:【", 0), 0u);
  EXPECT_TRUE(g_trace.empty()) << "nothing is written";
}

TEST_F(EventInterpreterTest, TheWatchTraceNamesTheRunningEvent) {
  // The event IDs and the line in the trace come from these globals; the interpreter that writes
  // has none of them set.
  g_RunningMapEventId = 4;
  g_RunningCommonEventId = 9;
  g_RunningLine = 17;
  EventInterpreter in;
  in.WriteString(3'000'010, "abc");
  ASSERT_EQ(g_trace.size(), 1u);
  EXPECT_EQ(g_trace[0], "# ValWatch=>  3000010 = abc\r\n     -->[MapEv4/ｺﾓﾝ9/17行]");
  shell_.watchedOnly = 5;
  in.WriteInt(6, 1);
  EXPECT_EQ(g_trace.size(), 1u) << "an unwatched variable is not traced";
}

TEST_F(EventInterpreterTest, CharacterReferences) {
  // Static because the member function of a local struct cannot use the automatic variables of the
  // test around it. It is cleared at the start since a static keeps its content when the test is
  // repeated in one process.
  static std::vector<int32_t> s_asked;
  s_asked.clear();
  struct AskedCharacters : InterpreterMapHost {
    Game_Character* FindCharacter(EventInterpreter&, int32_t r) override {
      s_asked.push_back(r);
      // A made-up address that is never dereferenced. The offset keeps it from being null for the
      // references used here: -7 gives 0xFF9.
      return reinterpret_cast<Game_Character*>(static_cast<intptr_t>(0x1000 + r));
    }
  };
  static AskedCharacters s_characters;
  SetInterpreterMapHost(&s_characters);
  EventInterpreter in;
  // Two references are settled before the host is asked: -8 gives null, and -1 gives null as long
  // as the interpreter has no map event. Once mapEventId is 6, -1 reaches the host as 6, while -3,
  // -7, -2 and 15 are passed on unchanged.
  EXPECT_EQ(in.FindCharacter(-8), nullptr);
  EXPECT_EQ(in.FindCharacter(-1), nullptr) << "no map event in this run";
  EXPECT_TRUE(s_asked.empty());
  in.FindCharacter(-3);
  in.FindCharacter(-7);
  in.FindCharacter(-2);
  in.mapEventId = 6;
  in.FindCharacter(-1);
  in.FindCharacter(15);
  EXPECT_EQ(s_asked, (std::vector<int32_t>{-3, -7, -2, 6, 15}));
}

TEST_F(EventInterpreterTest, EndingAMapEventRunOfTheMainInterpreterRestoresItsFacing) {
  static std::vector<int32_t> s_restored;
  s_restored.clear();
  struct Facings : InterpreterMapHost {
    void RestoreEventFacing(int32_t id) override { s_restored.push_back(id); }
  };
  static Facings s_facings;
  SetInterpreterMapHost(&s_facings);
  EventInterpreter mainRun;
  mainRun.isMain = 1;
  mainRun.mapEventId = 4;
  mainRun.StartOwnCommands(CommandsFromLines("0\n-1"));
  mainRun.loopIndents = {1};
  mainRun.loopCounts = {3};
  // Ending clears the loop stacks along with the run, so the next event cannot continue a loop of
  // this one. The map event's ID is handed to the host for its facing and then dropped to -1.
  mainRun.EndEvent();
  EXPECT_FALSE(mainRun.Running());
  EXPECT_EQ(mainRun.line, -1);
  EXPECT_TRUE(mainRun.loopIndents.empty());
  EXPECT_TRUE(mainRun.loopCounts.empty());
  EXPECT_EQ(mainRun.mapEventId, -1);
  EXPECT_EQ(s_restored, std::vector<int32_t>{4});

  // The child has isMain set as well, so the call depth of 1 is what tells it from the main run.
  // The parallel interpreter differs the other way: depth untouched, isMain not set. Neither may
  // restore the facing or lose its map event.
  EventInterpreter& child = mainRun.AddChild();
  child.isMain = 1;
  child.callDepth = 1;
  child.mapEventId = 4;
  child.EndEvent();
  EventInterpreter parallel;
  parallel.mapEventId = 4;
  parallel.EndEvent();
  EXPECT_EQ(child.mapEventId, 4);
  EXPECT_EQ(parallel.mapEventId, 4);
  EXPECT_EQ(s_restored.size(), 1u) << "children and parallel runs keep their map event";

  g_GameStateBlock.RestartPending = 1;
  mainRun.mapEventId = 2;
  mainRun.EndEvent();
  EXPECT_EQ(mainRun.mapEventId, 2) << "a pending restart leaves the rest";
}

TEST_F(EventInterpreterTest, ResetAndClear) {
  // The low hex digit of the trigger selects the kind of start and the high digit the comparison.
  // 0x01 and 0x31 both end in 1, auto start, and are collected whatever their comparison; 0x12
  // ends in 2, a parallel kind, and is left out.
  AddCommonEvent(0, "0", 0x01);
  AddCommonEvent(1, "0", 0x12);
  AddCommonEvent(2, "0", 0x31);
  EventInterpreter in;
  in.textInputHandle = 0;
  in.branchSlots[10] = 4;
  in.branchSlots[60] = 4;
  in.line = 8;
  in.mapEventId = 3;
  in.AddChild();
  in.Reset(true);
  EXPECT_EQ(in.isMain, 1);
  ASSERT_EQ(in.autoRunEvents.size(), 2u) << "the auto-start common events, in list order";
  EXPECT_EQ(in.autoRunEvents[0].id, 0);
  EXPECT_EQ(in.autoRunEvents[1].id, 2);
  EXPECT_EQ(in.branchSlots[10], 0);
  EXPECT_EQ(in.branchSlots[60], 4) << "only the first fifty slots are cleared";
  EXPECT_EQ(in.line, 8) << "whoever starts a run sets the line";
  EXPECT_EQ(in.mapEventId, -1);
  EXPECT_TRUE(in.children.empty());
  // The second reset passes false: it clears the main flag but does not collect or empty the
  // auto-start list.
  in.Reset(false);
  EXPECT_EQ(in.isMain, 0);
  EXPECT_EQ(in.autoRunEvents.size(), 2u) << "kept by an interpreter that is not the main one";
}

// A second run in one process starts as the first: the core's reset leaves
// no event running on the main interpreter and no value of the last game.
TEST_F(EventInterpreterTest, TheCoreResetLeavesTheMainInterpreterIdleAndTheStoreEmpty) {
  AddCommonEvent(0, "0\n180 5");
  g_VariableStore = VariableStore();
  g_VariableStore.WriteInt(15'000'000, 7);  // common event 0's first self variable
  ASSERT_EQ(g_VariableStore.CommonSelfInts.at(0).at(0), 7);
  g_VariableStore.StringVariables.assign(3, "left over");
  // The main interpreter is made busy first, with a running event, a child and the main flag, so
  // that each check after the core reset sees a value that really changed.
  g_MainInterpreter.Reset(true);
  ASSERT_TRUE(g_MainInterpreter.StartCommonEvent(0));
  g_MainInterpreter.AddChild();

  ResetInterpreterGlobals();
  EXPECT_FALSE(g_MainInterpreter.Running());
  EXPECT_EQ(g_MainInterpreter.isMain, 0);
  EXPECT_TRUE(g_MainInterpreter.children.empty());
  EXPECT_TRUE(g_VariableStore.CommonSelfInts.empty());
  EXPECT_TRUE(g_VariableStore.StringVariables.empty());
  // The reset empties the stored values but the ten variable sets themselves remain.
  EXPECT_EQ(g_VariableStore.VariableSets.size(), 10u);
}

TEST_F(EventInterpreterTest, CopiesRunTheirOwnListsAndChildren) {
  EventInterpreter in;
  in.StartOwnCommands(CommandsFromLines("0\n180 4\n-1"));
  // Points into the interpreter's own list. A copy made member by member would still point into
  // the source's list, so copying has to rebase this pointer to the same index in the new list.
  in.currentCommand = &in.ownCommands[1];
  EventInterpreter& child = in.AddChild();
  child.commonEventId = 9;
  child.AddChild().commonEventId = 10;

  // The copy owns new children, and each parent pointer is set anew at both levels: the child
  // points to the copy and the grandchild to the copied child, not to the originals.
  EventInterpreter copy = in;
  EXPECT_EQ(copy.commands, &copy.ownCommands);
  EXPECT_EQ(copy.currentCommand, &copy.ownCommands[1]);
  ASSERT_EQ(copy.children.size(), 1u);
  EXPECT_EQ(copy.children[0]->parent, &copy);
  EXPECT_EQ(copy.children[0]->children[0]->parent, copy.children[0].get());
  EXPECT_EQ(copy.children[0]->commonEventId, 9);

  // After a move the same pointers must follow to the new object, and the source counts as not
  // running.
  EventInterpreter moved = std::move(copy);
  EXPECT_EQ(moved.commands, &moved.ownCommands);
  EXPECT_EQ(moved.currentCommand, &moved.ownCommands[1]);
  EXPECT_EQ(moved.children[0]->parent, &moved);
  EXPECT_FALSE(copy.Running());

  AddCommonEvent(3, "0");
  EventInterpreter common;
  ASSERT_TRUE(common.StartCommonEvent(3));
  // Unlike own commands, the list of a common event is not duplicated: the copy resolves to the
  // entry in g_CommonEvents.
  EventInterpreter commonCopy = common;
  EXPECT_EQ(commonCopy.Commands(), &g_CommonEvents[3].commands) << "a common event runs on the list itself";
}

TEST_F(EventInterpreterTest, ParallelCommonEventsAreArmedAndStoppedByTheirCondition) {
  struct Case {
    uint8_t trigger;
    int32_t variable, value;
    bool runs;
  };
  // The low digit 2 means parallel while the condition holds, and the high digit is the operator.
  // The variable column holds small or negative numbers, which read as literals, so no store needs
  // filling. 0x62 takes the bitwise AND: 7 AND 6 is 6 and holds, 5 AND 6 is 4 and does not. 0x03
  // runs although 0 and 99 differ, as its condition is not looked at.
  const Case cases[] = {
      {0x62, 7, 6, true},   // (7 AND 6) == 6
      {0x62, 5, 6, false},  // (5 AND 6) != 6
      {0x03, 0, 99, true},  // parallel always
      {0x01, 1, 0, false},  // auto start is not parallel
      {0x00, 1, 0, false},
      {0x72, 1, 0, false},  // operator 7 never holds
      {0x22, -3, -3, true}, {0x52, 4, 4, false}, {0x02, 3, 2, true}, {0x42, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.trigger} << std::dec << " " << c.variable);
    CommonEvent& e = AddCommonEvent(12, "0", c.trigger);
    e.conditionVariable = c.variable;
    e.conditionValue = c.value;
    ParallelCommonEventSlot slot;
    slot.commonEventId = 12;
    CheckCommonEventTrigger(slot);
    ASSERT_EQ(slot.interpreters.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_EQ(slot.interpreters[0].parallelRun, 1);
      EXPECT_FALSE(slot.interpreters[0].Running()) << "the update starts it at the first line";
      // The second check must not replace the interpreter, or a running parallel event would start
      // over whenever its condition is checked again.
      EventInterpreter* kept = &slot.interpreters[0];
      CheckCommonEventTrigger(slot);
      EXPECT_EQ(&slot.interpreters[0], kept) << "an armed slot keeps its interpreter";
    } else {
      // An interpreter is put in by hand so that the failing condition has something to remove.
      slot.interpreters.emplace_back();
      CheckCommonEventTrigger(slot);
      EXPECT_TRUE(slot.interpreters.empty()) << "its interpreter is destroyed";
    }
  }
  // Event 12 made the list grow to 13 entries, so 400 has no event. The slot is emptied just as
  // for a failed condition.
  ParallelCommonEventSlot missing;
  missing.commonEventId = 400;
  missing.interpreters.emplace_back();
  CheckCommonEventTrigger(missing);
  EXPECT_TRUE(missing.interpreters.empty());
}

}  // namespace
}  // namespace narv
