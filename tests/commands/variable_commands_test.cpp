/*
 * Checks the variable operation command by running it and reading the outcome back. VarOp builds a
 * command line from destination, operands A and B, an assignment number, a calculation number and
 * flags, and the fixture's run helpers execute it. Results land in the global g_VariableStore,
 * while refused operations add to reports_, so tests that count reports clear that list first. The
 * cases cover number arithmetic, runs of destinations, indirect IDs, the database form, strings
 * and page refresh requests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/database.h"
#include "commands/command_fixture.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using test::VarOp;

// These bits go into the flags argument of VarOp and may be combined with |. kRun also needs an
// extra argument, passed as text after the flags, that says how many destinations follow the
// first.
constexpr int32_t kLimit = 1 << 0, kDecimal = 1 << 1, kLiteralA = 1 << 2, kIndirectDest = 1 << 4,
                  kIndirectA = 1 << 5, kRun = 1 << 16;

class VariableOperationTest : public CommandTest {
 protected:
  // Runs the lines plain, then again sped up from the same start values.
  template <typename Check>
  void BothWays(const std::string& lines, const std::function<void()>& start, Check check) {
    // Each pass begins with a fresh store, since the first pass overwrites the start values. The
    // lines are added before SpeedUpCommonEvents so that there is something to prepare, and
    // start() runs after the reset, which would otherwise wipe what it sets.
    for (bool spedUp : {false, true}) {
      SCOPED_TRACE(spedUp ? "sped up" : "plain");
      g_VariableStore = VariableStore();
      AddCommonEvent(0, lines);
      if (spedUp) g_VariableStore.SpeedUpCommonEvents();
      start();
      RunAdded(0);
      check(spedUp);
    }
  }
};

TEST_F(VariableOperationTest, IntegerResults) {
  struct Case {
    const char* what;
    int32_t v, a, b;
    int assign, calc;
    int32_t flags;
    int32_t stored;
  };
  // The calculation joins A and B first, then the assignment joins that result with the old value
  // v. For 7 / 2 x 10, decimal mode keeps 3.5 and stores 35, while integer mode cuts to 3 and
  // stores 30. Angles are in tenths of a degree and sines are scaled by 1000, so sine of 300 lands
  // just under 500 and truncates to 499. The limited sum is 234,568 + 999,999 = 1,234,567, cut to
  // 999,999.
  const Case cases[] = {
      {"a limited result", 0, 1'234'567 - 999'999, 999'999, 0, 0, kLimit, 999'999},
      {"A / 0 counts as A / 1", 0, 7, 0, 0, 3, 0, 7},
      {"dividing the destination by 0 keeps it", 9, 0, 0, 4, 0, 0, 9},
      {"the remainder by 0 is 0", 9, 0, 0, 5, 0, 0, 0},
      {"the remainder keeps the sign of A", 0, -7, 3, 0, 4, 0, -1},
      {"AND", 0, 12, 10, 0, 5, 0, 8},
      {"the larger", 3, 9, 0, 6, 0, 0, 9},
      {"the smaller", 3, 9, 0, 7, 0, 0, 3},
      {"the absolute value", 3, -9, 0, 8, 0, 0, 9},
      {"sine of 90 degrees", 0, 900, 0, 10, 0, 0, 1000},
      {"sine of 30 degrees truncates", 0, 300, 0, 10, 0, 0, 499},
      {"sine of 270 degrees", 0, 2700, 0, 10, 0, 0, -1000},
      {"cosine of 90 degrees", 0, 900, 0, 11, 0, 0, 0},
      {"cosine of 180 degrees", 0, 1800, 0, 11, 0, 0, -1000},
      {"angle up", 0, 0, 10, 9, 0, 0, 900},
      {"angle left", 0, -10, 0, 9, 0, 0, 1800},
      {"angle right", 0, 10, 0, 9, 0, 0, 0},
      {"angle down", 0, 0, -10, 9, 0, 0, 2700},
      {"angle down left", 0, -10, -10, 9, 0, 0, 2250},
      {"a limited angle is not limited", 0, -10, -10, 9, 0, kLimit, 2250},
      {"decimal: 7 / 2 x 10", 10, 7, 2, 3, 3, kDecimal, 35},
      {"integer: 7 / 2 x 10", 10, 7, 2, 3, 3, 0, 30},
      {"decimal: 10 - 2.5 truncates", 10, 5, 2, 2, 3, kDecimal, 7},
      {"assignment 12 stores nothing", 4, 1, 0, 12, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_VariableStore = VariableStore();
    SetV(0, c.v);
    RunCommon(VarOp(Var(0), c.a, c.b, c.assign, c.calc, c.flags));
    EXPECT_EQ(V(0), c.stored);
  }
  // Checked once after the loop, so division by 0 and the unknown assignment 12 must also pass
  // without a report.
  EXPECT_TRUE(reports_.empty());
}

TEST_F(VariableOperationTest, TheOneQuotientThatDoesNotFitNeverTraps) {
  // -2,147,483,648 / -1 and its remainder, slow and prepared.
  BothWays(
      VarOp(Var(0), Var(0), Var(1), 0, 3) + "\n" + VarOp(Var(2), Var(2), Var(1), 0, 4) + "\n" +
          VarOp(Var(3), Var(1), 0, 4, 0) + "\n" + VarOp(Var(4), Var(1), 0, 5, 0),
      [] {
        // The true quotient is 2,147,483,648, one more than INT_MAX, and computing it in 32 bits
        // is undefined in C++. Variables 0 and 2 meet the case in the calculation, 3 and 4 in the
        // assignment, where V(1) + 0 gives the divisor -1.
        SetV(0, INT_MIN);
        SetV(1, -1);
        SetV(2, INT_MIN);
        SetV(3, INT_MIN);
        SetV(4, INT_MIN);
      },
      [](bool) {
        EXPECT_EQ(V(0), INT_MAX);
        EXPECT_EQ(V(2), 0);
        EXPECT_EQ(V(3), INT_MAX);
        EXPECT_EQ(V(4), 0);
      });
}

TEST_F(VariableOperationTest, ARunAppliesToEveryDestinationWithItsOwnDraw) {
  // The extra argument 2 means two more destinations after variable 10, so 10 to 12 change and 13
  // stays 0.
  RunCommon(VarOp(Var(10), 5, 0, 1, 0, kRun, "2"));
  EXPECT_EQ(V(10), 5);
  EXPECT_EQ(V(11), 5);
  EXPECT_EQ(V(12), 5);
  EXPECT_EQ(V(13), 0);

  // Draws 100, 101, 102 in turn.
  class Draws : public VariableServices {
   public:
    // Ignores the requested bounds and hands out the list in order, which makes the mapping from
    // raw draw to range visible in the results.
    std::optional<int32_t> Random(int32_t, int32_t) override { return draws[next++ % draws.size()]; }
    std::vector<int32_t> draws{100, 101, 102};
    size_t next = 0;
  } draws;
  SetVariableServices(&draws);
  // The bounds come larger first, 10 then 3, and still give the range 3 to 10. The three draws
  // yield 4 + 3 = 7, 5 + 3 = 8 and 6 + 3 = 9, so one draw shared by the run would fail.
  RunCommon(VarOp(Var(20), 10, 3, 0, 6, kRun, "2"));
  // 8 values from 3 to 10: draw mod 8 + 3.
  EXPECT_EQ(V(20), 100 % 8 + 3);
  EXPECT_EQ(V(21), 101 % 8 + 3);
  EXPECT_EQ(V(22), 102 % 8 + 3);
  // draws lives on this test's stack, so the pointer has to be taken back before the test returns.
  SetVariableServices(nullptr);
}

TEST_F(VariableOperationTest, IndirectIdsAndTheDatabaseForm) {
  SetV(5, Var(7));
  SetV(6, Var(8));
  SetV(8, 40);
  // Both sides take one extra step: variable 5 names variable 7 as the destination, and variable 6
  // names variable 8, whose 40 plus 2 gives 42.
  RunCommon(VarOp(Var(5), Var(6), 2, 0, 0, kIndirectDest | kIndirectA));
  EXPECT_EQ(V(7), 42);
  // The variable database's type 3, data 2, field 0.
  RunCommon(VarOp(1'100'000'000, 77, 0, 0, 0, 0, "3 2 0"));
  // The ID is the base plus type x 1,000,000 plus data x 100 plus field: 1,100,000,000 + 3,000,000
  // + 200 + 0.
  EXPECT_EQ(g_VariableStore.ReadInt(1'103'000'200), 77);
  EXPECT_TRUE(reports_.empty());

  struct Case {
    int32_t flags;
    const char* message;
  };
  const Case refused[] = {
      {kIndirectA, "変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > 12"},
      {kIndirectDest, "変数操作エラーD：999999以下の場所に格納しようとしました > 12"},
  };
  // Variable 1 holds 12, which is too small to be a place, so following it is refused on either
  // side. The number after > in the message is that held value.
  for (const Case& c : refused) {
    reports_.clear();
    SetV(1, 12);
    SetV(2, 3);
    RunCommon(VarOp(c.flags & kIndirectDest ? Var(1) : Var(2), c.flags & kIndirectA ? Var(1) : 5, 0, 0, 0, c.flags));
    ASSERT_EQ(reports_.size(), 1u) << c.message;
    EXPECT_EQ(reports_[0].message, c.message);
    EXPECT_EQ(V(2), 3) << "nothing is written";
  }
}

TEST_F(VariableOperationTest, StringOperandsAndStringDestinations) {
  g_VariableStore.WriteString(3'000'001, nullptr, "  42abc");
  g_VariableStore.WriteString(3'000'002, nullptr, "xyz");
  // A string used as a number skips leading spaces and stops at the first character that is not a
  // digit, so the sum is 42 + 0.
  RunCommon(VarOp(Var(0), 3'000'001, 3'000'002, 0, 0));
  EXPECT_EQ(V(0), 42);  // "xyz" counts 0

  struct Case {
    int assign, calc;
    const char* stored;
  };
  // With strings, calculation 0 joins A and B and assignment 1 appends to the old text.
  // Calculation 1 stores A alone and drops B.
  const Case cases[] = {{0, 0, "  42abcxyz"}, {1, 0, "old  42abcxyz"}, {0, 1, "  42abc"}};
  for (const Case& c : cases) {
    g_VariableStore.WriteString(3'000'000, nullptr, "old");
    RunCommon(VarOp(3'000'000, 3'000'001, 3'000'002, c.assign, c.calc));
    EXPECT_EQ(g_VariableStore.ReadString(3'000'000), c.stored);
  }

  g_VariableStore.WriteString(3'000'000, nullptr, "old");
  reports_.clear();
  // Variable 0 still holds 42 from the first command, so this is a number aimed at a string
  // variable. It is reported and the text stays, rather than being converted.
  RunCommon(VarOp(3'000'000, Var(0), 0, 0, 0));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました");
  EXPECT_EQ(g_VariableStore.ReadString(3'000'000), "old");
}

TEST_F(VariableOperationTest, SlowFormAsksTheMapEventsToChoosePagesAgain) {
  // The end of a run asks as well; the operation adds one request.
  RunCommon("103 : nothing");
  // Running any common event already asks for refreshes, so that amount is measured first with a
  // command that does no variable operation.
  const int withoutOperation = refreshes_;
  refreshes_ = 0;
  RunCommon(VarOp(Var(0), 1, 0, 0, 0, kLiteralA));
  EXPECT_EQ(refreshes_, withoutOperation + 1);
}

}  // namespace
}  // namespace narv
