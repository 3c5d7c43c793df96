#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/database.h"
#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/dispatcher.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using test::VarOp;

std::vector<int32_t> Codes(const EventCommandList& list) {
  std::vector<int32_t> out;
  for (const EventCommand& c : list) out.push_back(c.Code());
  return out;
}
std::vector<int32_t> Targets(const EventCommand& c) { return std::vector<int32_t>(c.jumpTargets.begin(), c.jumpTargets.end()); }

class SpeedUpTest : public CommandTest {
 protected:
  const EventCommandList& SpedUp(const std::string& lines) {
    AddCommonEvent(0, lines);
    g_VariableStore.SpeedUpCommonEvents();
    return g_CommonEvents[0].commands;
  }
};

TEST_F(SpeedUpTest, CommandsTakeTheirPreparedCodes) {
  struct Case {
    const char* what;
    std::string lines;
    std::vector<int32_t> codes;  // the list end included
  };
  const Case cases[] = {
      {"a comment run up to a message", "103 : a\n103 : b\n103 : c\n101 : hi", {103000, 103, 103, 101, -1}},
      {"a debug text inside a comment run", "103 : a\n106 : x\n103 : b", {103000, 103, 103, -1}},
      {"a debug text alone becomes a comment", "101 : a\n106 : x\n101 : b", {101, 103, 101, -1}},
      {"a message box splits a comment run", "103 : a\n106 : MessageBox:x\n103 : b\n101 : c",
       {103, 106, 103, 101, -1}},
      {"a counted loop of the literal 0", "179 0\n103 @1 : x\n498", {179000, 103, 498001, -1}},
      {"a counted loop of 3", "179 3\n103 @1 : x\n498", {179, 103, 498001, -1}},
      {"an endless loop, its break and continue", "170\n171 @1\n176 @1\n498", {170, 171000, 176000, 498000, -1}},
      {"a continue outside any loop", "176\n103 : x", {176, 103, -1}},
      {"a numeric condition with five conditions",
       "111 5 2000000 1 16 2000000 1 16 2000000 1 16 2000000 1 16 2000000 1 16\n401 1\n499",
       {111, 401, 499, -1}},
      {"one condition takes its operator's code", "111 1 2000000 1 19\n401 1\n499", {111003, 401, 499, -1}},
      {"two conditions on variables", "111 2 2000000 2000001 1 2000001 2000002 4\n401 1\n401 2\n499",
       {111, 401, 401, 499, -1}},
      {"a condition on a system database cell", "111 1 1300000000 1 16\n401 1\n499", {111, 401, 499, -1}},
      {"a condition without its case marker stays plain", "111 1 2000000 1 19\n420 0\n499", {111, 420000, 499, -1}},
      {"so does one whose second condition has none", "111 2 2000000 1 16 2000000 2 16\n401 1\n420 0\n499",
       {111, 401, 420000, 499, -1}},
      {"an else marker after a string condition", "112 1 3000000 : a\n401 1\n420 0\n499",
       {112, 401, 420000, 499, -1}},
      {"additions and products", VarOp(Var(0), Var(1), 5, 1, 0) + "\n" + VarOp(Var(0), Var(1), Var(2), 3, 2),
       {210010, 210032, -1}},
      {"division by a literal sum", VarOp(Var(0), 4, 0, 4, 0), {210040, -1}},
      {"division by a literal difference of 0", VarOp(Var(0), 2, 2, 4, 1), {121, -1}},
      {"division by a variable", VarOp(Var(0), Var(1), 0, 4, 0), {121, -1}},
      {"an option bit keeps the slow form", VarOp(Var(0), 5, 0, 0, 0, 1), {121, -1}},
      {"a string operand keeps the slow form", VarOp(Var(0), 3'000'000, 0, 0, 0), {121, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Codes(SpedUp(c.lines)), c.codes);
  }
}

TEST_F(SpeedUpTest, TargetsPointAtTheLinesTheRunGoesTo) {
  const EventCommandList& list = SpedUp("103 : a\n103 : b\n103 : c\n170\n176 @1\n171 @1\n498");
  EXPECT_EQ(Targets(list[0]), (std::vector<int32_t>{2}));
  EXPECT_EQ(Targets(list[4]), (std::vector<int32_t>{3, 6}));
  EXPECT_EQ(Targets(list[5]), (std::vector<int32_t>{6}));
  EXPECT_EQ(Targets(list[6]), (std::vector<int32_t>{3}));

  const EventCommandList& cond = SpedUp("111 2 2000000 1 16 2000000 2 16\n401 1\n401 2\n420 0\n499");
  const std::vector<int32_t> t = Targets(cond[0]);
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t[1], 2);
  EXPECT_EQ(t[6], 1);
  EXPECT_EQ(t[7], 2);
  EXPECT_EQ(t[10], 3);  // the else marker
  for (int m : {1, 2, 3}) EXPECT_EQ(Targets(cond[static_cast<size_t>(m)]), (std::vector<int32_t>{2, 4})) << m;
  EXPECT_EQ(cond[0].operandRefs.size(), 4u);
}

TEST_F(SpeedUpTest, LabelJumpsArePreparedUnlessTheirTextHoldsControlCodes) {
  const EventCommandList& list = SpedUp("179 2\n213 @1 : out\n498\n212 : out\n213 : \\v[0]\n212 : \\v[0]");
  EXPECT_EQ(Targets(list[1]), (std::vector<int32_t>{1, 3, 1, -1, -1}));
  EXPECT_TRUE(list[4].jumpTargets.empty());
  const EventCommandList& into = SpedUp("213 : in\n170\n212 @1 : in\n498");
  EXPECT_EQ(Targets(into[0]), (std::vector<int32_t>{1, 2, 1, 0, 2'000'000'000}));
}

TEST_F(SpeedUpTest, ASecondPassChangesNothing) {
  const std::string lines = "103 : a\n103 : b\n179 0\n176 @1\n498\n170\n171 @1\n498\n111 1 2000000 1 19\n401 1\n" +
                            VarOp(Var(0), 4, 0, 4, 0, 0, "@1") + "\n499\n" + VarOp(Var(0), Var(1), 0, 9, 0);
  AddCommonEvent(0, lines);
  g_VariableStore.SpeedUpCommonEvents();
  const EventCommandList once = g_CommonEvents[0].commands;
  g_VariableStore.SpeedUpCommonEvents();
  const EventCommandList& twice = g_CommonEvents[0].commands;
  ASSERT_EQ(once.size(), twice.size());
  for (size_t i = 0; i < once.size(); ++i) {
    EXPECT_EQ(once[i].Code(), twice[i].Code()) << i;
    EXPECT_EQ(Targets(once[i]), Targets(twice[i])) << i;
    EXPECT_EQ(once[i].operandRefs.size(), twice[i].operandRefs.size()) << i;
  }
}

TEST_F(SpeedUpTest, WatchingVariablesInTestPlayKeepsEveryCommonEventPlain) {
  testPlay_ = 1;
  AddCommonEvent(0, "103 : a\n103 : b\n" + VarOp(Var(0), 1, 0, 1, 0));
  AddCommonEvent(1, "106 : ValWatch:2000000");
  g_VariableStore.SpeedUpCommonEvents();
  EXPECT_EQ(Codes(g_CommonEvents[0].commands), (std::vector<int32_t>{103, 103, 121, -1}));
  EXPECT_TRUE(g_CommonEvents[0].commands[2].operandRefs.empty());
  testPlay_ = 0;
  g_VariableStore.SpeedUpCommonEvents();
  EXPECT_EQ(g_CommonEvents[0].commands[2].Code(), 210010);
}

// The prepared operands follow the store: a new store (a reset or a loaded
// save) is what a prepared command reads and writes afterwards.
TEST_F(SpeedUpTest, PreparedOperandsFollowAStoreThatWasReplaced) {
  AddCommonEvent(0, VarOp(Var(0), Var(1), 0, 1, 0) + "\n111 1 2000000 10 17\n401 1\n" + VarOp(Var(2), 1, 0, 0, 0, 0, "@1") + "\n499");
  g_VariableStore.SpeedUpCommonEvents();
  SetV(1, 4);
  RunAdded(0);
  EXPECT_EQ(V(0), 4);
  EXPECT_EQ(V(2), 0);
  g_VariableStore = VariableStore();
  SetV(0, 8);
  SetV(1, 3);
  RunAdded(0);
  EXPECT_EQ(V(0), 11);
  EXPECT_EQ(V(2), 1);
}

// The cell a prepared operation writes is the one that stands now: after
// its rows moved, while it is gone and once it is back, as the plain form
// writes it.
TEST_F(SpeedUpTest, PreparedOperationsFollowACellThatMovesOrGoesAway) {
  constexpr int32_t kCell = 1'103'000'900;  // variable database type 3, data 9, field 0
  const std::string lines = VarOp(kCell, Var(1), 2, 1, 0) + "\n111 1 2000001 3 18\n401 1\n" +
                            VarOp(Var(2), 1, 0, 1, 0, 0, "@1") + "\n499";
  std::vector<int32_t> seen[2];
  for (bool spedUp : {false, true}) {
    SCOPED_TRACE(spedUp ? "sped up" : "plain");
    g_VariableDb.SetRowCount(3, 10);
    g_VariableDb.tables[3].rows[9].ints[0] = 10;
    AddCommonEvent(0, lines);
    if (spedUp) {
      g_VariableStore.SpeedUpCommonEvents();
      ASSERT_EQ(Codes(g_CommonEvents[0].commands), (std::vector<int32_t>{210010, 111002, 401, 210010, 499, -1}));
    }
    SetV(1, 3);
    SetV(2, 0);
    RunAdded(0);
    EXPECT_EQ(g_VariableDb.GetInt(3, 9, 0), 15);
    EXPECT_EQ(V(2), 1);

    g_VariableDb.SetRowCount(3, 5'000);  // every row of the type moves
    SetV(1, 4);
    RunAdded(0);
    EXPECT_EQ(g_VariableDb.GetInt(3, 9, 0), 21) << "the write reached the moved cell";

    g_VariableDb.SetRowCount(3, 5);  // the cell is gone
    RunAdded(0);
    seen[spedUp].push_back(g_VariableDb.GetInt(3, 9, 0));
    g_VariableDb.SetRowCount(3, 10);  // back, as a new row
    seen[spedUp].push_back(g_VariableDb.GetInt(3, 9, 0));
    RunAdded(0);
    seen[spedUp].push_back(g_VariableDb.GetInt(3, 9, 0));
    seen[spedUp].push_back(V(2));
  }
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_TRUE(reports_.empty());
}

// A run started on a copy of a prepared list (a reserved or automatically
// started common event) reads its own operands, whatever becomes of the
// list it was copied from.
TEST_F(SpeedUpTest, ACopiedListRunsOnItsOwnOperands) {
  AddCommonEvent(0, VarOp(Var(0), Var(0), 7, 0, 0) + "\n111 1 2000000 7 18\n401 1\n" +
                        VarOp(Var(1), 1, 0, 1, 0, 0, "@1") + "\n499");
  g_VariableStore.SpeedUpCommonEvents();
  RunAdded(0);
  EXPECT_EQ(V(0), 7);
  EXPECT_EQ(V(1), 1);
  const EventCommandList copy = g_CommonEvents[0].commands;
  // The original is edited and prepared again: its old commands are gone.
  AddCommonEvent(0, VarOp(Var(0), Var(0), 100, 0, 0));
  g_VariableStore.SpeedUpCommonEvents();
  SetV(0, 0);
  main_.isMain = 1;
  main_.StartOwnCommands(copy);
  Frame(main_);
  EXPECT_FALSE(main_.Running());
  EXPECT_EQ(V(0), 7);
  EXPECT_EQ(V(1), 2);
  RunAdded(0);
  EXPECT_EQ(V(0), 107);
}

// A loop waiting in the middle goes on with what stands when it resumes:
// the list prepared again after a reload, and a store that was replaced
// (a loaded save).
TEST_F(SpeedUpTest, ALoopResumesOnAReloadedListAndAReplacedStore) {
  auto loop = [](int step) {
    return "170\n" + VarOp(Var(0), Var(0), step, 0, 0, 0, "@1") + "\n111 1 2000000 1000 17 @1\n401 1 @1\n171 @2\n499 @1\n180 1 @1\n498";
  };
  AddCommonEvent(0, loop(1));
  g_VariableStore.SpeedUpCommonEvents();
  main_.isMain = 1;
  main_.StartCommonEvent(0);
  main_.commonEventId = 0;
  Frame(main_);
  ASSERT_TRUE(main_.Running());
  EXPECT_EQ(V(0), 1);

  AddCommonEvent(0, loop(10));
  g_VariableStore.SpeedUpCommonEvents();
  for (int f = 0; f < 4 && V(0) == 1; ++f) Frame(main_);
  EXPECT_EQ(V(0), 11) << "the reloaded list's step";

  VariableStore loaded;
  loaded.WriteInt(Var(0), 500);
  g_VariableStore = loaded;
  for (int f = 0; f < 4 && V(0) == 500; ++f) Frame(main_);
  EXPECT_EQ(V(0), 510) << "the replaced store's cell";
  EXPECT_EQ(loaded.ReadInt(Var(0)), 500) << "the store it was copied from is untouched";
  EXPECT_TRUE(main_.Running());
  EXPECT_TRUE(reports_.empty());
}

int g_Replaced = 0;
bool CountReplaced(EventInterpreter&) {
  ++g_Replaced;
  return true;
}

// A handler put in the table for a prepared code runs in its place, as it
// does for every other code.
TEST_F(SpeedUpTest, AHandlerPutInPlaceOfAPreparedFormRunsInstead) {
  const struct {
    int32_t code;
    std::string lines;
  } cases[] = {
      {210010, VarOp(Var(0), 1, 0, 1, 0)},
      {111002, "111 1 2000001 0 18\n401 1\n" + VarOp(Var(0), 1, 0, 1, 0, 0, "@1") + "\n499"},
      {103000, "103 : a\n103 : b\n" + VarOp(Var(0), 1, 0, 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    AddCommonEvent(0, c.lines);
    g_VariableStore.SpeedUpCommonEvents();
    ASSERT_EQ(g_CommonEvents[0].commands[0].Code(), c.code);
    g_Replaced = 0;
    SetV(0, 0);
    RegisterCommand(c.code, &CountReplaced, CommandExit::kNext);
    RunAdded(0);
    EXPECT_EQ(g_Replaced, 1);
    // The operation did not run; past the replaced condition the case
    // marker, reached by running on, skips its body; past the replaced
    // comment skip the run goes on through the comments.
    EXPECT_EQ(V(0), c.code == 103000 ? 1 : 0);
    ResetCommandTable();
    commands::RegisterFlowCommands();
    commands::RegisterVariableCommands();
  }
}

}  // namespace
}  // namespace narv
