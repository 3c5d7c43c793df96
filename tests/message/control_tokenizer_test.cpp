/*
 * Checks the scan that finds control codes in a text and lists a code number and a byte position
 * for each, in order of position. In values-only mode just the codes that fetch variables or
 * database content are listed. A table covers spellings, near misses and shared beginnings, a
 * second test runs the known source spellings back through the scan, and the last feeds it bytes
 * that have to be stepped over.
 */
#include "message/control_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "message/control_escape.h"

namespace narv {
namespace {

using Entries = std::vector<std::pair<int, int>>;  // (code, position)

// The scan fills two parallel lists, where entry i of both describes the same code. Pairing them
// lets one comparison cover code, position and order.
Entries Tokens(std::string_view text, bool valuesOnly = false) {
  std::vector<int> codes, positions;
  TokenizeControlCodes(text, codes, positions, valuesOnly);
  EXPECT_EQ(codes.size(), positions.size());
  Entries out;
  for (size_t i = 0; i < codes.size(); ++i) out.emplace_back(codes[i], positions[i]);
  return out;
}

TEST(ControlTokenizer, ListsCodesWithTheirPositions) {
  struct Case {
    const char* text;
    Entries all, valuesOnly;
  };
  // "\v" with a digit from 1 to 9 is numbered 10 plus the digit, so "\v5[" is 15. Code 2 is a
  // backslash with an unknown follower, as in "\q", or at the end of the text, while "\v0[" and a
  // bare "\r" list nothing. Names with a shared beginning must stay apart: "\sys[" is 40 and
  // "\sysS[" is 41.
  const Case cases[] = {
      {"a\\\\b", {{1, 1}}, {}},
      {"\\\\v[1]", {{1, 0}}, {}},  // the second backslash is consumed
      {"ab\\v[", {}, {}},           // "\v[" needs one byte more
      {"\\v[1]", {{10, 0}}, {{10, 0}}},
      {"\\v[", {}, {}},
      {"\\v5[2]", {{15, 0}}, {{15, 0}}},
      {"\\v0[2]", {}, {}},
      {"\\v9[", {{19, 0}}, {{19, 0}}},
      {"<C>x", {{124, 0}}, {}},
      {"<L><R>", {{123, 0}, {125, 3}}, {}},
      {"<c>", {}, {}},
      {"<C]", {}, {}},
      {"<C", {}, {}},
      {"\\q", {{2, 0}}, {}},
      {"ab\\", {{2, 2}}, {}},
      {"\\e\\E", {{2, 0}, {105, 2}}, {}},
      {"a\rb", {{100, 1}}, {}},
      {"\\c[1]\\s[2]", {{101, 0}, {20, 5}}, {{20, 5}}},
      {"\\v[\\v[3]]", {{10, 0}, {10, 3}}, {{10, 0}, {10, 3}}},
      {"\\x\\r", {{2, 0}}, {}},  // "\r" without "[" is ordinary text
      {"\\pic[", {}, {}},
      {"\\pic[1]", {{150, 0}}, {}},
      {"\\sys[1]\\sysS[2]\\sp[3]\\space[4]\\self[5]\\sdb[1]",
       {{40, 0}, {41, 7}, {114, 15}, {122, 21}, {30, 30}, {52, 38}},
       {{40, 0}, {41, 7}, {30, 30}, {52, 38}}},
      {"\\img[a]\\imgS[b]\\iS[1]\\i[2]\\isize[3]", {{127, 0}, {142, 7}, {137, 15}, {126, 21}, {145, 26}}, {}},
      {"\\cself[1]\\cdb[1]\\cE[1]\\cS[1]\\udb[1]", {{31, 0}, {51, 9}, {141, 16}, {144, 22}, {50, 28}},
       {{31, 0}, {51, 9}, {50, 28}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(c.text), c.all) << c.text;
    EXPECT_EQ(Tokens(c.text, true), c.valuesOnly) << c.text << " (values only)";
  }
}

TEST(ControlTokenizer, EveryFixedCodeIsFound) {
  const int codes[] = {101, 102, 103, 104, 105, 106, 107, 108, 112, 113, 114, 116, 117, 120, 122, 123, 124, 125,
                       126, 127, 130, 131, 132, 133, 135, 136, 137, 141, 142, 143, 144, 145, 146, 147, 148, 149,
                       150, 1, 10, 11, 19, 20, 30, 31, 40, 41, 50, 51, 52};
  for (int code : codes) {
    const std::string source(ControlCodeSource(code));
    ASSERT_FALSE(source.empty()) << code;
    // The "1]" gives codes such as "\v[" and "\pic[" the further byte they need, and the "x" moves
    // the expected position to 1.
    EXPECT_EQ(Tokens("x" + source + "1]"), (Entries{{code, 1}})) << source;
  }
}

TEST(ControlTokenizer, StepsOverEscapesAndMultiByteCharacters) {
  // An earlier pass left escapes whose argument bytes look like "\", "<"
  // and a carriage return: 14 + 78 = '\\', 14 + 46 = '<'.
  const std::string icon = MakeEscape(kEscMoveX, 78 * 64 + 46);
  ASSERT_NE(icon.find('\\'), std::string::npos);
  const std::string text = icon + "\\E" + MakeEscape(kEscColor, 0) + "<C>";
  // The first escape takes 6 bytes, so "\E" is at 6. Its 2 bytes and the 7 of the colour escape
  // put "<C>" at 15.
  EXPECT_EQ(Tokens(text), (Entries{{105, 6}, {124, 15}}));

  // Trail bytes of a multi-byte character are never examined, even when
  // they are not well formed.
  EXPECT_EQ(Tokens("\xE3\x81\x82\\N"), (Entries{{106, 3}}));
  EXPECT_EQ(Tokens("\\\xE3\x81\x82"), (Entries{{2, 0}})) << "a backslash before a lead byte";
  EXPECT_EQ(Tokens("\xF0\\N"), Entries{}) << "a cut character swallows what its lead byte claims";
  EXPECT_EQ(Tokens(std::string("\x01", 1)), Entries{}) << "a lone byte 1 at the end";
  // The size is passed because the literal contains a zero byte, where a plain C string would end.
  EXPECT_EQ(Tokens(std::string("\x01\x00\\N", 4)), (Entries{{106, 2}})) << "a length byte of 0 still moves on";
}

}  // namespace
}  // namespace narv
