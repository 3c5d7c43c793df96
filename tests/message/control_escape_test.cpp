/*
 * Pins down the bytes of control escapes in message text and the string operations that have to
 * respect them: searching, removing, stripping to visible text, turning back into source codes and
 * upgrading an older form. An escape is byte 1, a length byte, an id and its arguments. The length
 * counts itself and what follows, so a walk can step over an escape without knowing its id. Inputs
 * come from MakeEscape, whose output the first test fixes, or from raw bytes where a form is
 * truncated or old. Searching underlies removal, and the two are checked against each other.
 */
#include "message/control_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace narv {
namespace {

// Values above 127, such as 220, can turn negative as char, so code that reads them back goes
// through uint8_t.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(ControlEscape, EveryIdEncodesInItsForm) {
  struct Case {
    int id, v;
    std::string bytes;
  };
  // Digits are base 64 with 14 added, which keeps them clear of the bytes 0 and 1: 999 = 15 x 64 +
  // 39 becomes 29 and 53. Ids 7 and 17 carry the value as one raw byte. The first of two digits
  // has no upper limit of 63: 10000 = 156 x 64 + 16 gives 14 + 156 = 170. Some forms close with a
  // byte 1 and others, like 18 and 22, do not.
  const Case cases[] = {
      {1, 0, Bytes({1, 2, 1})},
      {2, 0, Bytes({1, 6, 2, 14, 14, 14, 1})},
      {2, 9999, Bytes({1, 6, 2, 14 + 2, 14 + 28, 14 + 15, 1})},  // 2 x 4096 + 28 x 64 + 15
      {3, 24, Bytes({1, 5, 3, 14, 14 + 24, 1})},
      {3, 999, Bytes({1, 5, 3, 14 + 15, 14 + 39, 1})},
      {4, 640, Bytes({1, 5, 4, 14 + 10, 14, 1})},
      {5, 0, Bytes({1, 2, 5})},
      {6, 0, Bytes({1, 2, 6})},
      {7, 220, Bytes({1, 3, 7, 220})},
      {7, 20, Bytes({1, 3, 7, 20})},
      {9, 0, Bytes({1, 2, 9})},
      {11, 0, Bytes({1, 2, 11})},
      {12, 65535, Bytes({1, 6, 12, 14 + 15, 14 + 63, 14 + 63, 1})},
      {14, 0, Bytes({1, 2, 14})},
      {15, 0, Bytes({1, 2, 15})},
      {16, 0, Bytes({1, 2, 16})},
      {17, 3 + 14, Bytes({1, 4, 17, 17, 1})},
      {18, 2000, Bytes({1, 4, 18, 14 + 31, 14 + 16})},
      {19, 0, Bytes({1, 2, 19})},
      {20, 0, Bytes({1, 2, 20})},
      {21, 0, Bytes({1, 2, 21})},
      {22, 4097, Bytes({1, 5, 22, 15, 14, 15})},
      {23, 0, Bytes({1, 2, 23})},
      {24, 10000, Bytes({1, 5, 24, 170, 14 + 16, 1})},  // the first digit goes past 64 values
      {25, 5000, Bytes({1, 5, 25, 14 + 78, 14 + 8, 1})},
      {26, 0, Bytes({1, 2, 26})},
      {27, 0, Bytes({1, 2, 27})},
      {29, 0, Bytes({1, 5, 29, 14, 14, 1})},
      {30, 64, Bytes({1, 5, 30, 15, 14, 1})},
      {31, 63, Bytes({1, 5, 31, 14, 14, 14 + 63})},
      {32, 0, Bytes({1, 2, 32})},
      {33, 0, Bytes({1, 5, 33, 14, 14, 14})},
      {34, 0, Bytes({1, 2, 34})},
      {35, 5, Bytes({1, 5, 35, 14, 19, 1})},
      {36, 10000, Bytes({1, 5, 36, 16, 14 + 28, 14 + 16})},
      {37, 999, Bytes({1, 5, 37, 14, 14 + 15, 14 + 39})},
      {38, 1, Bytes({1, 5, 38, 14, 15, 1})},
      {39, 65, Bytes({1, 5, 39, 15, 15, 1})},
      {40, 0, Bytes({1, 2, 40})},
      {41, 0, Bytes({1, 2, 41})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " value " + std::to_string(c.v));
    const std::string e = MakeEscape(c.id, c.v);
    EXPECT_EQ(e, c.bytes);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(e[1])) + 1, e.size()) << "the length byte counts the rest";
    const EscapeForm f = EscapeFormOf(c.id);
    // Raw-byte and argument-free forms give 0 here and skip the decoding.
    const int digits = f.arg == EscapeArg::kTwoDigits ? 2 : f.arg == EscapeArg::kThreeDigits ? 3 : 0;
    if (digits) {
      // The digits start after the marker, the length byte and the id.
      EXPECT_EQ(DecodeEscapeDigits(e.data() + 3, digits), c.v) << "decodes back";
    }
    // Starts at 3 because the id may itself be 1, and leaves out the closing 1 where the form has
    // one. For a three-byte escape the loop does not run.
    for (size_t k = 3; k < e.size() - (f.endsIn01 ? 1 : 0); ++k)
      EXPECT_GT(static_cast<uint8_t>(e[k]), 1) << "no argument byte is 0 or 1";
  }
  // These are the gaps among the ids and the values just outside their range; the result is an
  // empty string, not a partial escape.
  for (int id : {0, 8, 10, 13, 28, 42, -1}) EXPECT_EQ(MakeEscape(id, 5), "") << "id " << id << " is never produced";
}

// The reading the remove-all operation is defined by: the first occurrence
// from the start goes, again and again.
std::string RemoveOneByOne(std::string text, const std::string& pattern) {
  // Searching again from 0 is what finds occurrences formed by a removal: "aabb" becomes "ab",
  // then "". An empty pattern is never found, so the loop ends at once instead of running forever.
  for (int p = FindOutsideEscapes(text, pattern, 0); p >= 0; p = FindOutsideEscapes(text, pattern, 0)) {
    text.erase(static_cast<size_t>(p), pattern.size());
  }
  return text;
}

TEST(ControlEscape, RemoveAllTakesEveryOccurrenceAsRepeatedSearchesWould) {
  const std::string icon = MakeEscape(kEscIcon, 30);  // its last byte is ","
  struct Case {
    const char* what;
    std::string text, pattern, left;
  };
  // In the third row the comma that closes the icon's bytes survives while the two real commas go.
  // In the last row the four-byte pattern matches inside the colour escape and leaves its first
  // three bytes behind, so long patterns can break an escape.
  const Case cases[] = {
      {"occurrences a removal joins go too", "aabb", "ab", ""},
      {"nested deeper", "aaabbbc", "ab", "c"},
      {"an escape's bytes are passed over", "a" + icon + ",b,", ",", "a" + icon + "b"},
      {"an empty pattern removes nothing", "abc", "", "abc"},
      {"a long pattern looks inside escapes", "xy" + MakeEscape(kEscColor, 0), "\x0E\x0E\x0E\x01", "xy\x01\x06\x02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveAllOutsideEscapes(c.text, c.pattern), c.left) << c.what;
    EXPECT_EQ(RemoveOneByOne(c.text, c.pattern), c.left) << c.what << " (the reference)";
  }
  // Texts of escape starts, length bytes and letters, against patterns of
  // each kind of search.
  const char alphabet[] = {'a', 'b', '\x01', '\x02', '\x00', ','};
  // A fixed seed gives the same texts on every run, so a failing round can be repeated. The
  // arithmetic is unsigned and wraps by definition, and the upper bits are used.
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // "abab" has four bytes and is searched as a plain substring; the shorter ones skip escapes, and
  // two of them contain byte 1 themselves.
  const std::string patterns[] = {"ab", "a", "\x01\x02", "ba,", "abab", ",\x01"};
  for (const std::string& pattern : patterns) {
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const size_t length = next() % 24;
      // The alphabet is a plain array without a closing zero, so sizeof is its six entries. Byte 1
      // followed by 0, 2 or a letter makes escapes whose length is zero, short or far past the
      // end, and both functions must agree on them all.
      for (size_t i = 0; i < length; ++i) text.push_back(alphabet[next() % sizeof alphabet]);
      ASSERT_EQ(RemoveAllOutsideEscapes(text, pattern), RemoveOneByOne(text, pattern))
          << "text of " << text.size() << " bytes, pattern of " << pattern.size() << ", round " << round;
    }
  }
}

TEST(ControlEscape, FindSkipsEscapesForShortPatterns) {
  // An icon escape whose argument holds the byte of ",": 44 = 14 + 30.
  const std::string icon = MakeEscape(kEscIcon, 30);
  ASSERT_EQ(icon.back(), ',');
  const std::string text = "a" + icon + "b,c";
  // An earlier comma byte sits just before the "b", as the icon's last byte; the expected position
  // is the real comma, second from the end.
  EXPECT_EQ(FindOutsideEscapes(text, ",", 0), static_cast<int>(text.size()) - 2);
  EXPECT_EQ(FindOutsideEscapes(text, "b,", 0), static_cast<int>(text.size()) - 3);
  EXPECT_EQ(FindOutsideEscapes(text, "zz", 0), -1);
  EXPECT_EQ(FindOutsideEscapes(text, "", 0), -1) << "an empty pattern finds nothing, even at 0";
  EXPECT_EQ(FindOutsideEscapes("", "", 0), -1);
  EXPECT_EQ(FindOutsideEscapes(text, "a", 1), -1) << "the search starts at start";
  EXPECT_EQ(FindOutsideEscapes(text, "a", 99), -1);
  EXPECT_EQ(FindOutsideEscapes(text, "\x01", 0), 1) << "a pattern that begins with byte 1 finds escapes";

  // Four bytes and more are plain substring searches, inside escapes too.
  const std::string colour = MakeEscape(kEscColor, 0);  // 01 06 02 0E 0E 0E 01
  const std::string text2 = "xy" + colour;
  // The escape starts at 2 and its digits three bytes later, at 5.
  EXPECT_EQ(FindOutsideEscapes(text2, "\x0E\x0E\x0E\x01", 0), 5);
  EXPECT_EQ(FindOutsideEscapes(text2, "\x0E\x0E", 0), -1) << "a short pattern does not look inside";
  // A length byte that runs past the end ends the walk.
  EXPECT_EQ(FindOutsideEscapes(std::string("a\x01\x30", 3), "b", 0), -1);
  // The lone byte 1 has no length byte at all, and the "a" before it is still found.
  EXPECT_EQ(FindOutsideEscapes(std::string("a\x01", 2), "a", 0), 0);
}

TEST(ControlEscape, StripKeepsWhatAReaderSees) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string ruby = MakeEscape(kEscRuby);
  const std::string image = MakeEscape(kEscImage);
  // A ruby escape opens text of the form base, comma, reading, closing bracket: "A,B]x" keeps the
  // A, drops from the comma to the bracket and goes on with x. Without the bracket the rest of the
  // text is dropped, and an image name behaves the same way. Escapes inside the base vanish
  // without ending it, so A and C join to "AC".
  const Case cases[] = {
      {"plain text", "abc", "abc"},
      {"a literal backslash", "a" + MakeEscape(kEscBackslash) + "b", "a\\b"},
      {"a ruby keeps its base", ruby + "A,B]x", "Ax"},
      {"a ruby without a comma keeps all", ruby + "AB", "AB"},
      {"a ruby without its close", ruby + "A,B", "A"},
      {"an image drops its name", "ab" + image + "face.png]cd", "abcd"},
      {"a small image too", "ab" + MakeEscape(kEscImageS) + "f.png]cd", "abcd"},
      {"an image without its close", "ab" + image + "face.png", "ab"},
      {"digit escapes vanish", MakeEscape(kEscColor, 3) + "x" + MakeEscape(kEscIcon, 44) + "y", "xy"},
      {"a ruby base with an escape", ruby + "A" + MakeEscape(kEscColor, 2) + "C,D]", "AC"},
      {"a truncated escape ends the walk", "ab" + std::string("\x01\x06\x02\x0e", 4), "ab"},
      {"a lone byte 1 at the end", std::string("ab\x01", 3), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripControlEscapes(c.in), c.out) << c.what;
}

TEST(ControlEscape, UpgradeGivesTheOlderFormItsLengthByte) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // The older form has no length byte: 1, 2, 14, 15, 16, 1 gets a 6 after the marker. The id tells
  // how many argument bytes to copy unread, so a 1 followed by 2 among a colour's arguments starts
  // nothing. A header at the very end still gets its length, though its arguments are missing, and
  // ids unknown to the older form are copied as they are.
  const Case cases[] = {
      {"no byte 1", "plain \\c[1]", "plain \\c[1]"},
      {"an older colour", Bytes({'a', 1, 2, 14, 15, 16, 1, 'b'}), Bytes({'a', 1, 6, 2, 14, 15, 16, 1, 'b'})},
      {"an older margin", Bytes({1, 4, 14, 20, 1}), Bytes({1, 5, 4, 14, 20, 1})},
      {"three-byte ones", Bytes({1, 20, 'x', 1, 1}), Bytes({1, 2, 20, 'x', 1, 2, 1})},
      {"a font slot", Bytes({1, 17, 15, 1}), Bytes({1, 4, 17, 15, 1})},
      {"a spacing", Bytes({1, 7, 120}), Bytes({1, 3, 7, 120})},
      {"a small icon keeps its arguments", Bytes({1, 31, 14, 15, 16}), Bytes({1, 5, 31, 14, 15, 16})},
      {"argument bytes are never headers", Bytes({1, 2, 1, 2, 14, 1, 1, 20}), Bytes({1, 6, 2, 1, 2, 14, 1, 1, 2, 20})},
      {"an unknown id stays", Bytes({1, 33, 'x'}), Bytes({1, 33, 'x'})},
      {"an id the older form lacks", Bytes({1, 40}), Bytes({1, 40})},
      {"a header at the very end", Bytes({'x', 1, 2}), Bytes({'x', 1, 6, 2})},
      {"a lone byte 1 at the end", Bytes({'x', 1}), Bytes({'x', 1})},
  };
  for (const Case& c : cases) EXPECT_EQ(UpgradeLegacyEscapes(c.in), c.out) << c.what;
}

TEST(ControlEscape, SourceCodesComeBackAndPositionsGo) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string colour = MakeEscape(kEscColor, 3);
  // Escapes fall into three groups: some return to their source code, some are removed, and the
  // rest stay as bytes. For a ruby or an image the escape becomes just the opening, such as
  // "\\r[", and the text after it already supplies the name and the bracket. Id 1 gives a single
  // backslash, so the long expected string starts with that one and then the "\\E". Id 22 is
  // normally removed, but with a length of 5 and just two bytes after it, it is left alone.
  const Case cases[] = {
      {"right align", MakeEscape(kEscAlignRight) + "Name", "<R>Name"},
      {"an icon is removed", MakeEscape(kEscIcon, 5) + "x", "x"},
      {"a colour stays, the E after it comes back", colour + MakeEscape(kEscE), colour + "\\E"},
      {"a ruby comes back whole", MakeEscape(kEscRuby) + "A,B]", "\\r[A,B]"},
      {"an image name comes back whole", MakeEscape(kEscImageS) + "a.png]", "\\imgS[a.png]"},
      {"every three-byte escape",
       MakeEscape(1) + MakeEscape(5) + MakeEscape(6) + MakeEscape(11) + MakeEscape(14) + MakeEscape(15) +
           MakeEscape(16) + MakeEscape(19) + MakeEscape(20) + MakeEscape(23) + MakeEscape(26) + MakeEscape(27) +
           MakeEscape(32) + MakeEscape(40) + MakeEscape(41),
       "\\\\E\\N\\<\\.\\!\\^<L><C>\\img[\\A+\\A-\\>\\sh+\\sh-"},
      {"every removed six-byte escape",
       "a" + MakeEscape(3, 20) + MakeEscape(22, 1) + MakeEscape(24, 1) + MakeEscape(25, 1) + MakeEscape(29, 1) +
           MakeEscape(30, 1) + MakeEscape(31, 1) + MakeEscape(33, 1) + MakeEscape(35, 1) + MakeEscape(36, 1) + "b",
       "ab"},
      {"the others stay",
       MakeEscape(4, 5) + MakeEscape(7, 120) + MakeEscape(12, 1) + MakeEscape(17, 14) + MakeEscape(18, 1000) +
           MakeEscape(37, 5) + MakeEscape(38, 1) + MakeEscape(39, 1),
       MakeEscape(4, 5) + MakeEscape(7, 120) + MakeEscape(12, 1) + MakeEscape(17, 14) + MakeEscape(18, 1000) +
           MakeEscape(37, 5) + MakeEscape(38, 1) + MakeEscape(39, 1)},
      {"a truncated escape stays as it is", "a" + Bytes({1, 5, 22, 14}), "a" + Bytes({1, 5, 22, 14})},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapesToSourceCodes(c.in), c.out) << c.what;
}

TEST(ControlEscape, RestoredBackslashesArePlainAgain) {
  const std::string colour = MakeEscape(kEscColor, 0);
  EXPECT_EQ(RestoreEscapedBackslashes("a\\b"), "a\\b") << "a plain backslash stays";
  EXPECT_EQ(RestoreEscapedBackslashes("a" + MakeEscape(1) + "b" + MakeEscape(1)), "a\\b\\");
  // The bytes at the join are 01, 01, 02, 01. The first closes the colour; taken as a new marker,
  // it would make the real marker look like a length byte, so the walk must advance by the
  // colour's length.
  EXPECT_EQ(RestoreEscapedBackslashes(colour + MakeEscape(1)), colour + "\\") << "an escape ending in 01";
  EXPECT_EQ(RestoreEscapedBackslashes(colour), colour);
}

}  // namespace
}  // namespace narv
