#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/common_event.h"
#include "commands/command_fixture.h"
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

}  // namespace
}  // namespace narv
