/*
 * Checks how control codes in message text, such as "\c[3]" or "\v[1]", become binary escapes,
 * looked-up values or error reports. Tests put the needed values into the variable store with
 * SetInt and SetString, expand a text, and compare the exact bytes that come back along with the
 * reports collected on the way. Expand serves the plain cases, while the "@" line and the prefix
 * and suffix are options passed to ExpandControlCodes directly. Reports() keeps growing during a
 * test, so the loops that count reports for each case clear it first.
 */
#include "message/control_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/variable_store.h"
#include "state/run_settings.h"
#include "message/control_escape.h"
#include "message/expansion_test_support.h"

namespace narv::test {
namespace {

// Spells out expected escapes byte by byte. An escape is a byte 1, a length that counts every byte
// after that 1 including itself, a kind, and the arguments: {1, 2, 1} has two bytes after the
// first, {1, 6, 2, 14, 14, 17, 1} has six. The list holds ints because 170 or 220 would be a
// narrowing error in a braced list of signed chars.
std::string Esc(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

class ControlExpansion : public ExpansionTest {};

// Number arguments are stored as base-64 digits, highest first, with 14 added to each. So 14, 14,
// 17 is 3, and 15, 50 is 1 x 64 + 36 = 100 for "\m[100]". The added 14 means that a digit byte is
// never 0, 1 or a line feed.
TEST_F(ControlExpansion, DisplayCodesBecomeEscapes) {
  struct Case {
    const char* text;
    std::string out;
  };
  // Numbers are clamped, some after a shift that makes room for negative ones. "\space" adds 1000:
  // 5 becomes 1005 = 15 x 64 + 45, and -2000 ends at 0. "\mx", "\ax" and their like add 5000, so
  // "\my[6000]" stops at 10000 = 156 x 64 + 16. "\-" adds 120 in a single byte, so 150 is held at
  // 100 and stored as 220. "\cS[3]" stores 4, one more than its number, and "\cE[-9]" stores 0.
  // "\sp" turns 0 and negative numbers into 65535.
  const Case cases[] = {
      {"a\\zb", "a" + Esc({1, 2, 1}) + "zb"},
      {"a\\\\b", "a" + Esc({1, 2, 1}) + "b"},
      {"end\\", "end" + Esc({1, 2, 1})},
      {"a\rb", "ab"},
      {"\\c[3]x", Esc({1, 6, 2, 14, 14, 17, 1}) + "x"},
      {"\\c[-3]", Esc({1, 6, 2, 14, 14, 14, 1})},
      {"\\font[2]", Esc({1, 4, 17, 16, 1})},
      {"\\f[1]\\f[24]\\f[5000]", Esc({1, 5, 3, 14, 16, 1, 1, 5, 3, 14, 38, 1, 1, 5, 3, 29, 53, 1})},
      {"\\m[0]\\m[100]", Esc({1, 5, 4, 14, 15, 1, 1, 5, 4, 15, 50, 1})},
      {"\\E\\N", Esc({1, 2, 5, 1, 2, 6})},
      {"\\-[150]", Esc({1, 3, 7, 220})},
      {"\\-[-5]", Esc({1, 3, 7, 115})},
      {"\\r[A,B]x", Esc({1, 2, 9}) + "A,B]x"},
      {"\\>\\<", Esc({1, 2, 32, 1, 2, 11})},
      {"\\sp[0]", Esc({1, 6, 12, 29, 77, 77, 1})},
      {"\\sp[70000]", Esc({1, 6, 12, 28, 55, 46, 1})},  // 60000 = 14 x 4096 + 41 x 64 + 32
      {"\\sp[-4]\\sp[7]", Esc({1, 6, 12, 29, 77, 77, 1, 1, 6, 12, 14, 14, 21, 1})},
      {"\\.\\!\\^", Esc({1, 2, 14, 1, 2, 15, 1, 2, 16})},
      {"\\space[-2000]\\space[5]", Esc({1, 4, 18, 14, 14, 1, 4, 18, 29, 59})},
      {"<L><C><R>", Esc({1, 2, 19, 1, 2, 20, 1, 2, 21})},
      {"\\i[70000]\\iS[-1]", Esc({1, 5, 22, 16, 42, 29, 1, 5, 31, 14, 14, 14})},
      {"\\img[a.png]b", Esc({1, 2, 23}) + "a.png]b"},
      {"\\imgS[a]", Esc({1, 2, 34}) + "a]"},
      {"\\mx[-6000]\\my[6000]", Esc({1, 5, 24, 14, 14, 1, 1, 5, 25, 170, 30, 1})},
      {"\\ax[0]\\ay[1]", Esc({1, 5, 29, 92, 22, 1, 1, 5, 30, 92, 23, 1})},
      {"\\bx[2]\\f+[-1]", Esc({1, 5, 38, 92, 24, 1, 1, 5, 39, 92, 21, 1})},
      {"\\A+\\A-\\sh+\\sh-", Esc({1, 2, 26, 1, 2, 27, 1, 2, 40, 1, 2, 41})},
      {"\\cE[-9]\\cS[3]", Esc({1, 5, 33, 14, 14, 14, 1, 5, 36, 14, 14, 18})},
      {"\\wE[0]\\wE[9]", Esc({1, 5, 35, 14, 15, 1, 1, 5, 35, 14, 19, 1})},
      {"\\isize[1000]", Esc({1, 5, 37, 14, 29, 53})},
      {"\\c[ +7]", Esc({1, 6, 2, 14, 14, 21, 1})},
      {"\\c[x]", Esc({1, 6, 2, 14, 14, 14, 1})},
      // "<C>" takes the "<" of "\<": the backslash alone becomes the escape.
      {"\\<C>", Esc({1, 2, 11, 1, 2, 20})},
      {"\\r", "\\r"},
      {"\\v0[1]", "\\v0[1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.out) << c.text;
  // The table holds clamped numbers on purpose: they must not report here, with test play off. The
  // message after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Reports().empty()) << Reports().front().message;
}

TEST_F(ControlExpansion, ValueCodesReadTheStore) {
  // Each code adds its number to a base ID: "\v[n]" reads 2'000'000 + n, "\v5[n]" reads 2'500'000
  // + n, "\s[n]" reads 3'000'000 + n, "\sys[n]" reads 9'000'000 + n and "\sysS[n]" reads 9'900'000
  // + n.
  SetInt(2'000'001, 5);
  SetInt(2'000'005, 7);
  SetInt(2'000'003, -42);
  SetInt(2'500'004, 9);
  SetString(3'000'001, "\\v[2]");
  SetString(3'000'002, "two");
  SetInt(9'000'010, 31);
  SetString(9'900'004, "sys");
  // Every common event owns 100 IDs, so event 4 with slot 3 is 15'000'403. The event must match
  // the 4 handed to Expand below, since "\cself[3]" names just the slot.
  SetInt(15'000'000 + 4 * 100 + 3, 12);
  SetString(15'000'000 + 4 * 100 + 6, "cs6");
  struct Case {
    const char* text;
    std::string out;
  };
  // Inner codes are resolved before the code around them: "\v[\v[1]]" becomes "\v[5]" and then 7.
  const Case cases[] = {
      {"\\v[1]", "5"},
      {"\\v[\\v[1]]", "7"},
      {"[\\v[3]]", "[-42]"},
      {"\\v5[4]", "9"},
      {"\\s[1]", "\\v[2]"},  // a string's codes stay without a second pass
      {"\\s[2]!", "two!"},
      {"\\s[99]", ""},
      {"\\sys[10]", "31"},
      {"\\sysS[4]", "sys"},
      {"\\cself[3]|\\cself[6]", "12|cs6"},
      {"\\v[0099]x", "0x"},  // variable 99 is 0
      {"\\\\v[1]", Esc({1, 2, 1}) + "v[1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text, 3, 4, 7), c.out) << c.text;
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ControlExpansion, SelfVariablesOfTheGivenMapAndEvent) {
  g_VariableStore.SelfMapOverride = 7;
  // The override serves one access, so this write lands on map 7 and the next one, with the same
  // ID, on map 0. Swapping the two lines would swap the values expected below.
  SetInt(1'000'032, 44);  // map 7, event 3, slot 2
  SetInt(1'000'032, 11);  // the current map (0)
  EXPECT_EQ(Expand("\\self[2]", 3, -1, 7), "44");
  EXPECT_EQ(g_VariableStore.SelfMapOverride, -1) << "the one-shot map is used up";
  EXPECT_EQ(Expand("\\self[2]", 3, -1, 0), "11");
  EXPECT_EQ(Expand("\\self[2]", -1, -1, 7), "0") << "no map event: no self variables";
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ControlExpansion, ValuesOnlyLeavesDisplayCodes) {
  SetInt(2'000'001, 5);
  // "\v[1]" is the one code replaced. The carriage return, which a full expansion drops, has to
  // stay as well.
  EXPECT_EQ(Expand("\\c[2]\\v[1]\r\\\\\\q<C>", -1, -1, 0, true), "\\c[2]5\r\\\\\\q<C>");
  EXPECT_EQ(Expand("\\\\v[1]", -1, -1, 0, true), "\\\\v[1]") << "an escaped backslash still hides a code";
}

TEST_F(ControlExpansion, NumbersOutsideThirtyTwoBitsReadNothing) {
  SetInt(2'000'001, 5);
  // Adding the base ID to such a number, or multiplying the event numbers below into an ID, would
  // overflow 32 bits. The answer has to be 0 and not the value of whatever variable a wrapped ID
  // would hit.
  for (const char* text : {"\\v[2147483647]", "\\v9[2147483647]", "\\self[-2147483648]", "\\cself[99999999999]",
                           "\\sys[2147483647]"}) {
    EXPECT_EQ(Expand(text, 2147483647, 2147483647, 0), "0") << text;
  }
  EXPECT_EQ(Expand("\\s[2147483647]\\sysS[2147483647]"), "");
  // The shift must not overflow either: the largest int ends at the upper limit 10000, and the
  // smallest at 0.
  EXPECT_EQ(Expand("\\mx[2147483647]\\space[-2147483648]"), Esc({1, 5, 24, 170, 30, 1, 1, 4, 18, 14, 14}));
}

TEST_F(ControlExpansion, LeadingNumberLine) {
  struct Case {
    const char* what;
    const char* text;
    std::string out;
    int stored;  // -1: nothing stored
    bool reported;
  };
  // The line runs from a leading "@" through the first line feed and is cut from the text. Up to
  // nine digits are stored, while ten digits store 0 and report. Letters or an empty line store 0
  // without a report. With no line feed the whole text is dropped and nothing is stored.
  const Case cases[] = {
      {"a number line", "@12\nHello", "Hello", 12, false},
      {"no line feed", "@12", "", -1, false},
      {"nine digits", "@123456789\nX", "X", 123456789, false},
      {"ten digits", "@1234567890\nX", "X", 0, true},
      {"letters", "@ab\nX", "X", 0, false},
      {"an empty line", "@\nX", "X", 0, false},
      {"not at the start", "x@12\nY", "x@12\nY", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reports().clear();
    // The -1 tells "nothing stored" from a stored 0. It has to be written again for each case, or
    // the number of the case before would remain.
    SetInt(9'000'000, -1);
    EXPECT_EQ(ExpandControlCodes(-1, -1, 0, c.text, {.leadingNumberLine = true}), c.out);
    EXPECT_EQ(ReadInt(9'000'000), c.stored);
    // This is an ASSERT because the checks below index Reports()[0], which must exist.
    ASSERT_EQ(Reports().size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(Reports()[0].message, "＠後に数字だけでなく、文字が入っている可能性があります");
      EXPECT_EQ(Reports()[0].location, "");
      EXPECT_EQ(Reports()[0].detail, "");
      EXPECT_TRUE(Reports()[0].flushSaves);
    }
  }
  SetInt(9'000'000, -1);
  EXPECT_EQ(ExpandControlCodes(-1, -1, 0, "@12\nA"), "@12\nA") << "only when asked";
  EXPECT_EQ(ReadInt(9'000'000), -1);
}

TEST_F(ControlExpansion, PrefixAndSuffixAreExpandedWithTheText) {
  SetInt(2'000'001, 5);
  // The "@3" line is recognised at the start of the text itself, before the prefix goes in front
  // of it. Codes in the prefix and suffix are expanded too: "\v[1]" in the prefix yields 5.
  EXPECT_EQ(ExpandControlCodes(-1, -1, 0, "@3\nHi",
                               {.addPrefixSuffix = true, .prefix = "<C>\\v[1]:", .suffix = "\\E", .leadingNumberLine = true}),
            Esc({1, 2, 20}) + "5:Hi" + Esc({1, 2, 5}));
  EXPECT_EQ(ReadInt(9'000'000), 3) << "the prefix never hides the @ line";
  EXPECT_EQ(ExpandControlCodes(-1, -1, 0, "Hi", {.prefix = "<C>", .suffix = "\\E"}), "Hi") << "only when asked";
  EXPECT_EQ(ExpandControlCodes(-1, -1, 0, "Hi", {.addPrefixSuffix = true, .suffix = "!"}), "Hi!");
}

TEST_F(ControlExpansion, HostAnswersPicturesScreenWidthAndTestPlay) {
  EXPECT_EQ(Expand("[\\pic[3]]"), "[]") << "no picture texts without a host";
  EXPECT_EQ(Expand("\\m[9999]"), Esc({1, 5, 4, 24, 14, 1})) << "640 without a host";
  EXPECT_EQ(Expand("\\-[500]"), Esc({1, 3, 7, 220}));
  EXPECT_TRUE(Reports().empty()) << "out-of-range spacing is reported only in test play";

  class AskedTexts : public ControlCodeHost {
   public:
    std::string PictureText(int n) override {
      asked.push_back(n);
      return "pic\\v[1]";
    }
    std::vector<int> asked;
  } texts;
  const std::vector<int>& asked = texts.asked;
  // The host is registered by address and lives on this function's stack, so it has to be replaced
  // or cleared before the function ends, as the calls further down do.
  SetControlCodeHost(&texts);
  g_RunSettings.screenWidth = 320;
  g_RunSettings.testPlay = 1;
  SetInt(2'000'001, 5);
  // The host's answer is inserted as it is: its "\v[1]" stays text, because a picture text brings
  // no second pass.
  EXPECT_EQ(Expand("[\\pic[3]]"), "[pic\\v[1]]");
  EXPECT_EQ(asked, std::vector<int>{3});
  EXPECT_EQ(Expand("\\m[9999]"), Esc({1, 5, 4, 19, 14, 1}));

  // A host whose answer is itself expanded leaves the outer expansion whole.
  class ExpandingTexts : public ControlCodeHost {
   public:
    // This calls back into the expansion while the outer one is still under way. The outer text
    // has codes on both sides of "\pic[2]", so any working state shared by the two calls would
    // show up in the result.
    std::string PictureText(int n) override { return Expand("<" + std::to_string(n) + "\\v[1]\\E>"); }
  } expanding;
  SetControlCodeHost(&expanding);
  EXPECT_EQ(Expand("a\\v[1]\\pic[2]\\v[1]\\N"), "a5<25" + Esc({1, 2, 5}) + ">5" + Esc({1, 2, 6}));
  SetControlCodeHost(nullptr);  // the test play of the run settings alone
  // -500 is held at -100, and -100 + 120 gives the byte 20. The report carries the number as it
  // was written, not the clamped one.
  EXPECT_EQ(Expand("\\-[-500]"), Esc({1, 3, 7, 20}));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].message, "エラー：\\-の数値が-100～100の範囲を超えています");
  EXPECT_EQ(Reports()[0].location, "-500");
  EXPECT_EQ(Reports()[0].detail, Location());
}

TEST_F(ControlExpansion, RangeReports) {
  // This report comes even with test play off, unlike the one for "\-". The stored number is 9999
  // = 2 x 4096 + 28 x 64 + 15, hence 16, 42, 29.
  EXPECT_EQ(Expand("\\c[12000]"), Esc({1, 6, 2, 16, 42, 29, 1}));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].message, "エラー：\\cの[]内は9999以下までしか受け付けません");
  EXPECT_EQ(Reports()[0].location, "指定色 > 12000");
  EXPECT_EQ(Reports()[0].detail, Location());

  Reports().clear();
  // 7 is held at 3 (byte 17) and -1 at 0 (byte 14). Each of the two codes reports for itself.
  EXPECT_EQ(Expand("\\font[7]\\font[-1]"), Esc({1, 4, 17, 17, 1, 1, 4, 17, 14, 1}));
  ASSERT_EQ(Reports().size(), 2u);
  for (const Reported& r : Reports()) {
    EXPECT_EQ(r.message, "エラー：\\fontの[ ]内の値が0～3の範囲を超えています");
    EXPECT_EQ(r.location, "");
    EXPECT_EQ(r.detail, "");
  }
}

TEST_F(ControlExpansion, EveryMissingCloseIsReported) {
  SetInt(2'000'003, 8);
  struct Case {
    const char* text;
    std::string out;
    const char* message;
  };
  // Without a "]" the number is still read, but just the backslash and the character after it are
  // replaced, and the rest stays as text. "\v[3" reads variable 3 and gives "8" + "[3", and
  // "\self[3" gives "0" + "elf[3". The database codes are left whole instead. A new code with a
  // bracket needs a row here and its message in the catalogue.
  const Case cases[] = {
      {"\\v[3", "8[3", "エラー：\\v[の「]」が見つかりません"},
      {"\\v2[3", "0" "2[3", "エラー：\\v?の「]」が見つかりません"},
      {"\\s[3", "[3", "エラー：\\sの「]」が見つかりません"},
      {"\\self[3", "0" "elf[3", "エラー：\\selfの「]」が見つかりません"},
      {"\\cself[3", "0" "self[3", "エラー：\\cselfの「]」が見つかりません"},
      {"\\sys[3", "0" "ys[3", "エラー：\\sysの「]」が見つかりません"},
      {"\\sysS[3", "ysS[3", "エラー：\\sysSの「]」が見つかりません"},
      {"\\pic[3", "ic[3", "エラー：\\pic[の「]」が見つかりません"},
      {"\\c[3", Esc({1, 6, 2, 14, 14, 17, 1}) + "[3", "エラー：\\cの「]」が見つかりません"},
      {"\\font[3", Esc({1, 4, 17, 17, 1}) + "ont[3", "エラー：\\fontの「]」が見つかりません"},
      {"\\f[3", Esc({1, 5, 3, 14, 17, 1}) + "[3", "エラー：\\fの「]」が見つかりません"},
      {"\\m[3", Esc({1, 5, 4, 14, 17, 1}) + "[3", "エラー：\\mの「]」が見つかりません"},
      {"\\-[3", Esc({1, 3, 7, 123}) + "[3", "エラー：\\-の「]」が見つかりません"},
      {"\\sp[3", Esc({1, 6, 12, 14, 14, 17, 1}) + "p[3", "エラー：\\spの「]」が見つかりません"},
      {"\\space[3", Esc({1, 4, 18, 29, 57}) + "pace[3", "エラー：\\spaceの「]」が見つかりません"},
      {"\\i[3", Esc({1, 5, 22, 14, 14, 17}) + "[3", "エラー：\\iの「]」が見つかりません"},
      {"\\iS[3", Esc({1, 5, 31, 14, 14, 17}) + "S[3", "エラー：\\iの「]」が見つかりません"},
      {"\\mx[3", Esc({1, 5, 24, 92, 25, 1}) + "x[3", "エラー：\\mxの「]」が見つかりません"},
      {"\\my[3", Esc({1, 5, 25, 92, 25, 1}) + "y[3", "エラー：\\myの「]」が見つかりません"},
      {"\\ax[3", Esc({1, 5, 29, 92, 25, 1}) + "x[3", "エラー：\\axの「]」が見つかりません"},
      {"\\ay[3", Esc({1, 5, 30, 92, 25, 1}) + "y[3", "エラー：\\ayの「]」が見つかりません"},
      {"\\cE[3", Esc({1, 5, 33, 14, 14, 18}) + "E[3", "エラー：\\cE[の「]」が見つかりません"},
      {"\\wE[3", Esc({1, 5, 35, 14, 17, 1}) + "E[3", "エラー：\\wE[の「]」が見つかりません"},
      {"\\cS[3", Esc({1, 5, 36, 14, 14, 18}) + "S[3", "エラー：\\cS[の「]」が見つかりません"},
      {"\\isize[3", Esc({1, 5, 37, 14, 14, 17}) + "size[3", "エラー：\\isize[の「]」が見つかりません"},
      {"\\bx[3", Esc({1, 5, 38, 92, 25, 1}) + "x[3", "エラー：\\bx[の「]」が見つかりません"},
      {"\\f+[3", Esc({1, 5, 39, 92, 25, 1}) + "+[3", "エラー：\\f+[の「]」が見つかりません"},
      {"\\udb[3", "\\udb[3", "エラー：\\?dbの「]」が見つかりません"},
      {"\\cdb[3:4", "\\cdb[3:4", "エラー：\\?dbの「]」が見つかりません"},
      {"\\sdb[3:4:5", "\\sdb[3:4:5", "エラー：\\?dbの「]」が見つかりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reports().clear();
    EXPECT_EQ(Expand(c.text), c.out);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, c.message);
    EXPECT_NE(LocalizeMessage(c.message), std::string_view("<ERROR STRING>")) << "in the catalogue";
    EXPECT_EQ(Reports()[0].location, Location());
    EXPECT_EQ(Reports()[0].detail, "");
    EXPECT_TRUE(Reports()[0].flushSaves);
  }
}

// The argument bytes of an escape can be those of "]" and ":" (an "\ax[100]"
// stores 93 and 58). A code looking for its close steps over escapes made
// before it, so it never cuts one in two.
TEST_F(ControlExpansion, TheCloseOfACodeIsNeverInsideAnEscape) {
  const std::string ax100 = Esc({1, 5, 29, 93, 58, 1});
  SetInt(2'000'000, 6);
  SetInt(2'000'003, 4);
  struct Case {
    const char* text;
    std::string out;
    size_t reports;
  };
  // In the first row the 93 inside the escape must not count as the missing "]", so the code
  // reports and keeps its tail. In the third row the number starts with the escape's byte 1, which
  // is no digit, so it reads as 0 and variable 0 gives 6.
  const Case cases[] = {
      {"\\c[5 \\ax[100]Z", Esc({1, 6, 2, 14, 14, 19, 1}) + "[5 " + ax100 + "Z", 1},
      {"\\c[2\\ax[100]]Z", Esc({1, 6, 2, 14, 14, 16, 1}) + "Z", 0},
      {"\\v[\\ax[100]3]", "6", 0},
      {"\\v[3\\ax[100]", "4[3" + ax100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reports().clear();
    EXPECT_EQ(Expand(c.text), c.out);
    EXPECT_EQ(Reports().size(), c.reports);
  }
  // A prepared text brought in by a string variable is stepped over too.
  SetString(3'000'001, ax100 + "Z");
  Reports().clear();
  // Codes are replaced from the last to the first, so the escape from the string is already in the
  // text when "\f[9" looks for its close.
  EXPECT_EQ(Expand("\\f[9 \\s[1]"), Esc({1, 5, 3, 14, 23, 1}) + "[9 " + ax100 + "Z");
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ControlExpansion, GrowthIsBoundedWithAReport) {
  SetString(3'000'001, std::string(kMaxExpandedText / 8, 'x'));
  std::string text;
  // Twelve strings of an eighth of the limit would come to one and a half times the limit, so the
  // expansion has to stop partway.
  for (int i = 0; i < 12; ++i) text += "\\s[1]";
  const std::string out = Expand(text);
  EXPECT_LE(out.size(), kMaxExpandedText);
  EXPECT_GT(out.size(), kMaxExpandedText / 2) << "replacements before the limit stay";
  // Since replacing starts at the end of the text, the codes left over are the ones at its
  // beginning.
  EXPECT_EQ(out.substr(0, 5), "\\s[1]") << "codes after the limit stay unexpanded";
  ASSERT_EQ(Reports().size(), 1u) << "one report for the whole text";
  EXPECT_EQ(Reports()[0].message, "エラー：制御文字の展開で文章が長くなりすぎたため、展開を打ち切りました");
  EXPECT_EQ(Reports()[0].location, Location());
}

}  // namespace
}  // namespace narv::test
