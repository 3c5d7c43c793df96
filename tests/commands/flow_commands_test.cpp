/*
 * Runs small event programs, written as text lines, through the main interpreter and checks the
 * variables they leave behind. A table of programs covers branches, loops, jumps and calls;
 * RunProgram gives each one a fresh variable store and its callees, then runs it either as stored
 * or after SpeedUpCommonEvents, where a few results are expected to differ. The remaining tests
 * look at where call arguments land in the callee, how a call is laid out in a data file, and
 * which reports refused or missing calls leave. They share the global event list and variable
 * store, so events go in before a run starts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/data_file.h"
#include "data/event_command.h"
#include "fixture/common_event_writer.h"
#include "commands/command_fixture.h"
#include "interpreter/variable_store.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using test::VarOp;

// V[n] += k, V[n] := k.
std::string Add(int n, int k, int indent = 0) {
  // The indent becomes an "@n" suffix on the line; at indent 0 it is left out.
  return VarOp(Var(n), k, 0, 1, 0, 0, indent ? "@" + std::to_string(indent) : "");
}
std::string Set(int n, int32_t k, int indent = 0) {
  // From 1,000,000 up a plain number reads as a variable reference, as 2000005 does for V[5], so
  // Set(0, 1'500'000'000) needs flag 4 to store the number itself.
  const bool big = k >= 1'000'000 || k <= -1'000'000;  // literal only with its flag
  return VarOp(Var(n), k, 0, 0, 0, big ? 4 : 0, indent ? "@" + std::to_string(indent) : "");
}
// One numeric condition on V[n] against a constant: op 0 >, 1 >=, 2 =, 3 <=, 4 <, 5 !=.
std::string If(int n, int op, int k, int indent = 0) {
  // Bit 0x10 marks the right side as a constant: If(0, 0, 10) gives "111 1 2000000 10 16", which
  // is V[0] > 10. Without the bit, a right side of 2000005 would be read as V[5].
  return "111 1 " + std::to_string(Var(n)) + " " + std::to_string(k) + " " + std::to_string(0x10 | op) +
         (indent ? " @" + std::to_string(indent) : "");
}

// One row of the table: a program and the variables to look at afterwards. Variables missing from
// `expected` are not checked, so a row has to list a 0 where a skipped body matters.
struct Program {
  // Shown on failure, but also read by RunProgram: a title that begins with "relative" changes
  // which event is started and what event 0 holds.
  const char* what;
  std::string lines;
  std::map<int, int32_t> expected;  // normal variable -> value at the end
  // Where the prepared run ends otherwise, and why.
  std::map<int, int32_t> spedUp = {};
  const char* why = "";
};

// Every branch, loop, label and call form, as common event 0 (event 1 the
// callee with a return value, event 7 the relative caller).
std::vector<Program> Programs() {
  // Expected values follow from counting passes. In the nested loops the inner body runs 3 * 4 =
  // 12 times; the continue skips V[1] while V[0] < 6, so V[1] counts passes 6 to 12, which is 7.
  // In the jump back out of a counted loop, V[1] gains 1 on each of two abandoned loops and 3 on
  // the finished one, giving 5. The wrapped sum is 2,500,000,000 - 4,294,967,296 = -1,794,967,296,
  // where the plain run stops at 2,000,000,000.
  return {
      {"three conditions, the second and third hold",
       Set(0, 1) + "\n111 3 2000000 2 18 2000000 1 17 2000000 9 20\n401 1\n" + Set(1, 1, 1) + "\n401 2\n" + Set(1, 2, 1) +
           "\n401 3\n" + Set(1, 3, 1) + "\n499\n" + Set(0, 9),
       {{0, 9}, {1, 2}}},
      {"the constant flag compares with the number, without it the variable",
       Set(0, 0) + "\n" + Set(5, 7) + "\n111 2 2000000 2000005 18 2000000 2000005 2\n401 1\n" + Set(1, 1, 1) +
           "\n401 2\n" + Set(1, 2, 1) + "\n420 0\n" + Set(1, 3, 1) + "\n499",
       {{1, 3}}},
      {"no condition holds: the else body",
       Set(0, 4) + "\n" + If(0, 0, 10) + "\n401 1\n" + Set(1, 1, 1) + "\n420 0\n" + Set(1, 2, 1) + "\n499\n" +
           Add(1, 10),
       {{0, 4}, {1, 12}}},
      {"a condition without an else marker that fails skips to the end",
       If(0, 2, 1) + "\n401 1\n" + Set(1, 1, 1) + "\n499\n" + Set(2, 5), {{1, 0}, {2, 5}}},
      {"counted loops of 3, 0 and -2",
       "179 3\n" + Add(0, 1, 1) + "\n498\n179 0\n" + Add(1, 1, 1) + "\n498\n179 -2\n" + Add(2, 1, 1) + "\n498",
       {{0, 3}, {1, 0}, {2, 0}}},
      {"a counted loop of the smallest count is skipped",
       "179 -2147483648\n" + Add(0, 1, 1) + "\n498\n" + Set(1, 1), {{0, 0}, {1, 1}}},
      {"a continue on the last pass leaves the loop",
       "179 3\n" + Add(0, 1, 1) + "\n176 @1\n" + Add(1, 1, 1) + "\n498\n" + Set(2, 1), {{0, 3}, {1, 0}, {2, 1}}},
      {"an endless loop with a break; a break outside loops does nothing",
       "171\n170\n" + Add(0, 1, 1) + "\n" + If(0, 1, 10, 1) + "\n401 1 @1\n171 @2\n499 @1\n498\n" + Set(1, 1),
       {{0, 10}, {1, 1}}},
      {"nested loops with a continue in the inner one",
       "179 3\n179 4 @1\n" + Add(0, 1, 2) + "\n" + If(0, 4, 6, 2) + "\n401 1 @2\n176 @3\n499 @2\n" + Add(1, 1, 2) +
           "\n498 @1\n" + Add(2, 1, 1) + "\n498",
       {{0, 12}, {1, 7}, {2, 3}}},
      {"a jump back to a label counts up",
       "212 : top\n" + Add(0, 1) + "\n" + If(0, 4, 5) + "\n401 1\n213 @1 : top\n499", {{0, 5}}},
      {"a jump out of an endless loop pops it",
       "170\n" + Add(0, 1, 1) + "\n" + If(0, 1, 3, 1) + "\n401 1 @1\n213 @2 : out\n499 @1\n498\n212 : out\n179 2\n" +
           Add(1, 1, 1) + "\n498",
       {{0, 3}, {1, 2}}},
      {"a jump back out of a counted loop to a label before it",
       "212 : again\n" + Add(0, 1) + "\n179 3\n" + Add(1, 1, 1) + "\n" + If(0, 4, 3, 1) + "\n401 1 @1\n213 @2 : again\n499 @1\n498",
       {{0, 3}, {1, 5}}},
      {"a jump into a counted loop runs the rest of one pass",
       "213 : in\n179 5\n212 @1 : in\n" + Add(0, 1, 1) + "\n498\n" + Set(1, 1), {{0, 1}, {1, 1}}},
      {"a jump into an endless loop stays in it until the break",
       "213 : in\n170\n212 @1 : in\n" + Add(0, 1, 1) + "\n" + If(0, 1, 4, 1) + "\n401 1 @1\n171 @2\n499 @1\n498",
       {{0, 4}}},
      {"of two labels with one text the first in the list wins",
       "212 : x\n" + Add(0, 1) + "\n" + If(0, 2, 1) + "\n401 1\n213 @1 : x\n499\n212 : x\n" + Set(1, 7),
       {{0, 2}, {1, 7}}},
      {"a missing label: the run goes on",
       "213 : nowhere\n" + Set(0, 1), {{0, 1}}},
      {"a comment run, debug texts and a message box",
       "103 : a\n103 : b\n106 : shown\n107\n103 : c\n" + Set(0, 1) + "\n103 : d\n106 : MessageBox:hi\n103 : e\n" + Set(1, 1),
       {{0, 1}, {1, 1}}},
      {"two conditions with the case marker of the first only",
       Set(0, 5) + "\n111 2 2000000 1 18 2000000 5 18\n401 1\n" + Set(1, 1, 1) + "\n499\n" + Set(2, 9),
       {{0, 5}, {1, 0}, {2, 9}}},
      {"a call with two int arguments, a string and a return value",
       Set(3, 0) + "\n210 500001 16777234 7 8 3000000 2000003\n" + Add(3, 100), {{3, 115}}},
      {"relative calls: the running event itself, and clamped to the first",
       "210 500007 0", {{0, 3}, {1, 1}}},
      {"sums, differences and products pass 2,000,000,000",
       Set(0, 1'500'000'000) + "\n" + Set(5, 1'000'000'000) + "\n" + VarOp(Var(0), Var(0), Var(5), 0, 0) + "\n" + Set(1, -1'999'999'999) +
           "\n" + VarOp(Var(1), 5, 0, 2, 0) + "\n" + Set(2, 100000) + "\n" + VarOp(Var(2), Var(2), 100000, 0, 2),
       {{0, 2'000'000'000}, {1, -2'000'000'000}, {2, 2'000'000'000}},
       {{0, -1'794'967'296}, {1, -2'000'000'004}, {2, 1'410'065'408}},
       "prepared sums and products wrap around in 32 bits"},
      {"division and remainder by 0 and a division by a literal sum",
       Set(0, 7) + "\n" + VarOp(Var(0), 0, 0, 4, 0) + "\n" + Set(1, 7) + "\n" + VarOp(Var(1), 0, 0, 5, 0) + "\n" +
           Set(2, 9) + "\n" + VarOp(Var(2), 4, 0, 4, 0) + "\n" + Set(3, 9) + "\n" + VarOp(Var(3), 2, 2, 4, 1),
       {{0, 7}, {1, 0}, {2, 2}, {3, 9}}},
      {"the angle of a downward vector",
       Set(1, -10) + "\n" + VarOp(Var(0), 0, Var(1), 9, 0), {{0, 2700}}, {{0, 2699}},
       "the prepared angle rounds down, and 3.1415926535 lies below pi"},
      {"max, min, abs, sine and cosine",
       Set(0, 5) + "\n" + VarOp(Var(0), 9, 0, 6, 0) + "\n" + Set(1, 5) + "\n" + VarOp(Var(1), 3, 0, 7, 0) + "\n" +
           VarOp(Var(2), -4, 0, 8, 0) + "\n" + VarOp(Var(3), 300, 0, 10, 0) + "\n" + VarOp(Var(4), 1800, 0, 11, 0),
       {{0, 9}, {1, 3}, {2, 4}, {3, 499}, {4, -1000}}},
  };
}

// Adds the callees that the call programs rely on and runs one table row at a time; the single
// tests below reuse the same callees.
class FlowTest : public CommandTest {
 protected:
  // Event 1 adds its self variables 0 and 1 into self variable 10 and hands that back, so a call
  // with 7 and 8 returns 15. Its return slot is set through the reference before the next
  // AddCommonEvent, which may move the list's elements.
  void AddCallees() {
    CommonEvent& callee = AddCommonEvent(1, VarOp(1'600'010, 1'600'000, 1'600'001, 0, 0));
    callee.returnSlot = 10;
    // The reference 600100 means the running event itself and 600000 one hundred places before it,
    // which is clamped to event 0. Event 7 therefore calls itself until V[0] is 3, and on the way
    // back every level calls event 0.
    AddCommonEvent(7, Add(0, 1) + "\n" + If(0, 4, 3) + "\n401 1\n210 600100 0 @1\n499\n210 600000 0");
    AddCommonEvent(2, "");
  }
  // Builds the whole event list anew for each run, because the previous row has left its own
  // program in event 0 and its values in the store.
  void RunProgram(const Program& p, bool spedUp) {
    g_VariableStore = VariableStore();
    g_VariableStore.WriteString(3'000'000, nullptr, "abc");
    AddCommonEvent(0, p.lines);
    AddCallees();
    // Event 0 must not keep the row's own line here: it calls event 7, and event 7 calls event 0,
    // so the two would go on calling each other. With event 0 reduced to setting V[1], the run
    // starts at event 7 instead.
    if (std::string(p.what).rfind("relative", 0) == 0) {
      // Common event 0 clamps the relative call; event 7 runs it.
      AddCommonEvent(0, Set(1, 1));
    }
    // Comes after the last event is added, so that the callees are prepared along with the
    // program.
    if (spedUp) g_VariableStore.SpeedUpCommonEvents();
    RunAdded(std::string(p.what).rfind("relative", 0) == 0 ? 7 : 0);
    // A program caught in a loop or still waiting for a callee would show here, even if its
    // variables already had the right values.
    EXPECT_FALSE(main_.Running());
  }
};

TEST_F(FlowTest, EveryFormEndsWithTheSameValuesPlainAndSpedUp) {
  for (const Program& p : Programs()) {
    // The plain run comes first; RunProgram adds the events again, so the sped-up run starts from
    // unprepared commands.
    for (bool spedUp : {false, true}) {
      SCOPED_TRACE(testing::Message() << p.what << (spedUp ? " (sped up)" : " (plain)"));
      RunProgram(p, spedUp);
      for (const auto& [n, value] : p.expected) {
        const auto other = p.spedUp.find(n);
        // The other value counts only in the sped-up run and only for variables listed in
        // `spedUp`; the rest must agree in both runs.
        const int32_t want = spedUp && other != p.spedUp.end() ? other->second : value;
        EXPECT_EQ(V(n), want) << "variable " << n << (spedUp && other != p.spedUp.end() ? p.why : "");
      }
    }
  }
  // Reports pile up over the whole table, so one from any program, including the jump to a missing
  // label, fails the test here.
  for (const auto& r : reports_) ADD_FAILURE() << r.message << " | " << r.location << " | " << r.detail;
}

// The self variables of common event e start at 15,000,000 + e * 100. For event 1 the ints 7 and 8
// land in slots 0 and 1, and string arguments start at slot 5, hence 15,000,105.
TEST_F(FlowTest, ACallPassesItsStringArgumentToTheCallee) {
  g_VariableStore.WriteString(3'000'000, nullptr, "abc");
  AddCallees();
  RunCommon("210 500001 16777234 7 8 3000000 2000003");
  EXPECT_EQ(g_VariableStore.ReadString(15'000'105), "abc");
  EXPECT_EQ(g_VariableStore.ReadInt(15'000'100), 7);
  EXPECT_EQ(g_VariableStore.ReadInt(15'000'101), 8);
}

// Bytes of a command in its data-file form: the argument count, the
// arguments, the indent, the texts and no move route.
std::vector<uint8_t> CommandBytes(const std::vector<int32_t>& args, const std::vector<std::string>& texts) {
  test::HandBytes b;
  b.U8(static_cast<uint8_t>(args.size()));
  for (int32_t a : args) b.I32(a);
  b.U8(0);
  b.U8(static_cast<uint8_t>(texts.size()));
  for (const std::string& t : texts) b.Text32(t);
  b.U8(0);
  return b.b;
}

// Parses the bytes with the program's own reader, so the tests get a command just as a loaded data
// file would give it.
EventCommand ReadCommand(std::vector<uint8_t> bytes) {
  DataFileReader in(std::move(bytes), 0, true);
  EventCommand c;
  c.Read(in);
  return c;
}

// 2 int arguments, 2 string arguments of which the first is a text, and a
// return value: argument word 2 | 2 << 4 | 1 << 12 | 1 << 24; the ints in
// arguments 3 and 4, the string slots in 5 (the text's, unused) and 6, the
// return target in 7; the text in text 1.
const std::vector<int32_t> kCallArgs = {210, 500001, 0x1001022, 7, 8, 0, 3'000'000, 2'000'003};
const std::vector<std::string> kCallTexts = {"", "hi"};

// The text argument takes up argument 5 although its value comes from text 1. If that slot were
// skipped, the string reference would be looked for one argument too early and the return target
// would be wrong as well.
TEST_F(FlowTest, ATextArgumentHoldsItsSlotSoTheNextStringAndTheReturnTargetStayInPlace) {
  g_VariableStore.WriteString(3'000'000, nullptr, "abc");
  AddCallees();
  AddCommonEvent(0, Set(3, 0));
  // Inserted behind the Set(3, 0) line and before the end of the list, so V[3] is cleared first
  // and the 15 can only come from the return value.
  g_CommonEvents[0].commands.insert(g_CommonEvents[0].commands.begin() + 1,
                                    ReadCommand(CommandBytes(kCallArgs, kCallTexts)));
  RunAdded(0);
  EXPECT_EQ(g_VariableStore.ReadString(15'000'105), "hi") << "string argument 0 from text 1";
  EXPECT_EQ(g_VariableStore.ReadString(15'000'106), "abc") << "string argument 1 from argument 6";
  EXPECT_EQ(V(3), 15) << "the callee's value returned into argument 7";
  for (const auto& r : reports_) ADD_FAILURE() << r.message << " | " << r.location << " | " << r.detail;
}

// Compares the text form of a call with the hand-made bytes. Both sides are copied into plain
// vectors, so contents are compared whatever containers the command uses.
TEST_F(FlowTest, TheFixtureWritersCallLineStoresTheCallAsItsDataFileForm) {
  const EventCommand byHand = ReadCommand(CommandBytes(kCallArgs, kCallTexts));
  const EventCommandList written =
      fixture::CommandsFromLines("call 500001 int 7 int 8 text string 3000000 return 2000003 : hi");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::vector<int32_t>(written[0].arguments.begin(), written[0].arguments.end()),
            std::vector<int32_t>(byHand.arguments.begin(), byHand.arguments.end()));
  EXPECT_EQ(std::vector<std::string>(written[0].texts.begin(), written[0].texts.end()),
            std::vector<std::string>(byHand.texts.begin(), byHand.texts.end()));
}

// Int argument i is written to self variable i. The fifth reaches slot 4, the sixth would reach
// slot 5, where the strings begin, so it is reported with its full number 15000105.
TEST_F(FlowTest, IntArgumentsPastTheFifthLandInTheStringSlotsAndAreReported) {
  AddCommonEvent(1, "");
  RunCommon("210 500001 6 1 2 3 4 5 6");
  EXPECT_EQ(g_VariableStore.ReadInt(15'000'104), 5);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "整数をコモンセルフの文字列域に代入しようとしました");
  EXPECT_NE(reports_[0].location.find("処理地点"), std::string::npos) << reports_[0].location;
  EXPECT_EQ(reports_[0].detail, "15000105");
}

// The limit looks at the caller's depth: at 500 the call still goes through and the child runs at
// 501, while a caller at 501 gets a report and no child.
TEST_F(FlowTest, CallDepthAbove500IsRefusedWithAReport) {
  AddCommonEvent(1, "");
  for (int32_t depth : {500, 501}) {
    SCOPED_TRACE(depth);
    reports_.clear();
    AddCommonEvent(0, "210 500001 0\n180 5");
    main_.isMain = 1;
    main_.StartCommonEvent(0);
    main_.commonEventId = 0;
    main_.callDepth = depth;
    g_CommandStepCounter = 0;
    main_.ExecuteCommands();
    if (depth == 500) {
      ASSERT_EQ(main_.children.size(), 1u);
      EXPECT_EQ(main_.children[0]->callDepth, 501);
      EXPECT_TRUE(reports_.empty());
    } else {
      EXPECT_TRUE(main_.children.empty());
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_NE(reports_[0].detail.find("処理地点"), std::string::npos) << reports_[0].detail;
    }
    // Children are dropped before the next round replaces the events and starts the interpreter
    // again.
    main_.children.clear();
  }
}

TEST_F(FlowTest, MissingCommonEventsAreReportedOnlyInTestPlayAndNeverReserved) {
  AddCommonEvent(1, Set(0, 42));
  for (int testPlay : {0, 1}) {
    SCOPED_TRACE(testPlay);
    testPlay_ = testPlay;
    reports_.clear();
    g_ReservedCommonEvent = -1;
    RunCommon(Set(0, 1) + "\n210 500009 0\n211 500009", 0, 1);
    EXPECT_EQ(g_ReservedCommonEvent, -1);
    // The flag doubles as the expected count: no report outside test play and exactly one within
    // it, although two commands name the missing event 500009.
    EXPECT_EQ(reports_.size(), static_cast<size_t>(testPlay));
    EXPECT_EQ(V(0), 1);
  }
  RunCommon("211 500001", 0, 2);
  EXPECT_EQ(V(0), 42);  // the idle main interpreter started it
}

// The four operations are equal, not equal, contains and starts with; an empty right side counts
// as a start of any string.
TEST_F(FlowTest, StringConditions) {
  struct Case {
    int op;
    const char* right;
    bool holds;
  };
  const Case cases[] = {
      {0, "abc", true}, {0, "ab", false}, {1, "ab", true}, {2, "bc", true},
      {2, "x", false},  {3, "", true},    {3, "ab", true}, {3, "bc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " '" << c.right << "'");
    g_VariableStore.WriteString(3'000'000, nullptr, "abc");
    // The operation sits above bit 28 and the string variable below it: operation 2 on 3000000
    // gives 536,870,912 + 3,000,000 = 539,870,912.
    const uint32_t w = (static_cast<uint32_t>(c.op) << 28) | 3'000'000u;
    RunCommon(Set(0, 0) + "\n112 1 " + std::to_string(static_cast<int32_t>(w)) + " : " + c.right + "\n401 1\n" +
              Set(0, 1, 1) + "\n499");
    EXPECT_EQ(V(0), c.holds ? 1 : 0);
  }
}

// Loop ends, continues and a break, in stored and in prepared form, with no loop open. Reaching
// the last line shows that none of them stops the run or jumps.
TEST_F(FlowTest, LoopEndsAndContinuesWithoutALoopGoOn) {
  RunCommon("498\n176\n498001\n176000\n171000\n" + Set(0, 1));
  EXPECT_EQ(V(0), 1);
}

// Pseudo-codes read from a damaged file have no targets or operands.
TEST_F(FlowTest, PreparedCodesWithoutTheirTargetsDoNothing) {
  RunCommon("111003\n210010\n210040\n420000 1\n103000\n179000\n498000\n" + Set(0, 1));
  EXPECT_EQ(V(0), 1);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace narv
