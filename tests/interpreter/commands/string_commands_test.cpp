/*
 * Runs the string command, code 122, through a table of operations and checks the variable store
 * afterwards. Each case is written as command text, run as a common event on a freshly filled
 * store, and judged by strings 1 and 2 and sometimes variable 1. No case may leave a report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/commands/command_fixture.h"
#include "interpreter/commands/families.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {

using test::Var;
constexpr int32_t Str(int n) { return 3'000'000 + n; }

// "122 DEST OPTION SOURCE : text | replacement".
std::string StrOp(int32_t dest, int kind, int op, int32_t source, const std::string& texts = "", int32_t bits = 0) {
  // The source kind sits in the low bits and the operation from bit 8 up; bits are added as given.
  // Kind 1 with operation 4 makes 1 + 1024 = 1025.
  const int32_t option = kind | op << 8 | bits;
  return "122 " + std::to_string(dest) + " " + std::to_string(option) + " " + std::to_string(source) +
         (texts.empty() ? "" : " : " + texts);
}

class StringCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterVariableCommands();
  }
};

TEST_F(StringCommandTest, TextOperationsBuildCutSearchAndReplace) {
  struct Case {
    const char* what;
    std::string line;
    std::string dest, source;  // S1 and S2 afterwards
    int32_t v1 = 0;            // V1 afterwards
  };
  // With this bit set, operation 1 cuts the last character instead of appending.
  const int32_t kVariant = 1 << 18;
  // Cases that work on string 5 or 6 add a second command that copies the result to string 1,
  // where it is checked. Cutting the first line leaves the rest with plain line feeds. Appending
  // "5" to the number 7 gives 75.
  const std::vector<Case> cases = {
      {"assign an expanded text", StrOp(Str(1), 0, 0, 0, "n=\\v[2]"), "n=9", "a\r\nb\r\nc"},
      {"append", StrOp(Str(1), 0, 1, 0, "+x"), "old+x", "a\r\nb\r\nc"},
      {"append to a number", StrOp(Var(1), 0, 1, 0, "5"), "old", "a\r\nb\r\nc", 75},
      {"first line", StrOp(Str(1), 1, 2, Str(2)), "a", "a\r\nb\r\nc"},
      {"cut the first line", StrOp(Str(1), 1, 3, Str(2)), "a", "b\nc"},
      {"cut the first character", StrOp(Str(1), 1, 4, Str(3)), "\xE3\x81\x82", "a\r\nb\r\nc"},
      {"cut the last character", StrOp(Str(1), 1, 1, Str(3), "", kVariant), "z", "a\r\nb\r\nc"},
      {"cut from an empty text", StrOp(Str(1), 1, 4, Str(4)), "", "a\r\nb\r\nc"},
      {"remove all", StrOp(Str(5), 0, 8, 0, "ab") + "\n" + StrOp(Str(1), 1, 0, Str(5)), "", "a\r\nb\r\nc"},
      {"replace all without looping", StrOp(Str(6), 0, 9, 0, "a | aa") + "\n" + StrOp(Str(1), 1, 0, Str(6)), "aaaaaa",
       "a\r\nb\r\nc"},
      {"part before", StrOp(Str(1), 0, 10, 0, "l"), "o", "a\r\nb\r\nc"},
      {"part after", StrOp(Str(1), 0, 11, 0, "l"), "d", "a\r\nb\r\nc"},
      {"part not found", StrOp(Str(1), 0, 11, 0, "q"), "<<NotFound>>", "a\r\nb\r\nc"},
      {"an indirect destination", StrOp(Var(3), 0, 0, 0, "via", 0x10), "via", "a\r\nb\r\nc"},
  };
  for (const Case& c : cases) {
    // Commands change their sources too, so each case needs a new store.
    g_VariableStore = VariableStore();
    SetV(1, 7);
    SetV(2, 9);
    // Variable 3 holds the number of string 1, so the case with the 0x10 bit writes to that string
    // through it.
    SetV(3, Str(1));
    g_VariableStore.WriteString(Str(1), nullptr, "old");
    g_VariableStore.WriteString(Str(2), nullptr, "a\r\nb\r\nc");
    // The first character takes three bytes, and a cut must take them together.
    g_VariableStore.WriteString(Str(3), nullptr, "\xE3\x81\x82xyz");
    g_VariableStore.WriteString(Str(5), nullptr, "aabb");
    g_VariableStore.WriteString(Str(6), nullptr, "aaa");
    RunCommon(c.line);
    EXPECT_EQ(g_VariableStore.ReadString(Str(1)), c.dest) << c.what;
    EXPECT_EQ(g_VariableStore.ReadString(Str(2)), c.source) << c.what;
    // 0 stands for a case that does not look at variable 1.
    if (c.v1) {
      EXPECT_EQ(V(1), c.v1) << c.what;
    }
  }
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace narv
