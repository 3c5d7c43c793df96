/*
 * Covers the text helpers: conversions between UTF-8, wide text and code pages, UTF-8 checks and
 * widths, URL and Base64 encoding, replacing and number text. Several helpers return pointers into
 * rings of ten slots, one ring per helper and thread, so a result lasts only until the tenth later
 * call of the same helper. The ring tests come first because the other tests compare such pointers
 * at once.
 */
#include "data/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace narv {
namespace {

TEST(TextRings, TheEleventhCallOverwritesOnlyTheFirst) {
  std::vector<const char16_t*> results;
  // Call 11 converts 10 and lands in the slot of call 1, so the text "0" is gone and both pointers
  // read "10".
  for (int i = 0; i < 11; ++i) results.push_back(Utf8ToWide(IntToText(i)));
  EXPECT_EQ(results[0], results[10]) << "the ring has ten slots";
  EXPECT_EQ(std::u16string(results[0]), u"10");
  for (int i = 1; i <= 10; ++i) {
    const std::string want = std::to_string(i);
    EXPECT_EQ(std::u16string(results[i]), std::u16string(want.begin(), want.end())) << "call " << i + 1 << " intact";
  }

  const char* a = IntToText(1);
  for (int i = 0; i < 9; ++i) WideToUtf8(u"other helper");
  // Nine more calls fill the other nine slots; a tenth would reuse the slot that a points to.
  for (int i = 0; i < 9; ++i) IntToText(2);
  EXPECT_STREQ(a, "1") << "other helpers and nine more calls leave a result alone";
}

TEST(TextRings, EachThreadHasItsOwnRing) {
  const char* mine = IntToText(7);
  // 25 calls go round a ring of ten more than twice, and the join makes sure they are over before
  // the text is compared.
  std::thread([] {
    for (int i = 0; i < 25; ++i) IntToText(-1);
  }).join();
  EXPECT_STREQ(mine, "7");
}

TEST(TextHelpers, CodePageConversionsFollowTheLocaleName) {
  // Starts at -1 so that the 0 for an empty text is seen to be written. The count is of UTF-8
  // bytes: one character of two bytes gives 3 below.
  int count = -1;
  EXPECT_EQ(CodePageToUtf8("", "jpn_jpn.932", &count), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CodePageToUtf8("\x82\xA0", "jpn_jpn.932", &count), "\xE3\x81\x82");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(CodePageToUtf8("\xB0\xA1", "KOR_KOR.949"), "\xEA\xB0\x80");
  EXPECT_EQ(CodePageToUtf8("\xE9", "DEU_DEU.1252"), "\xC3\xA9");
  EXPECT_EQ(CodePageToUtf8(nullptr, "jpn_jpn.932"), "");

  EXPECT_STREQ(Utf8ToCodePage("\xE3\x81\x82", "jpn_jpn.932"), "\x82\xA0");
  EXPECT_STREQ(Utf8ToCodePage("\xEA\xB0\x80", "KOR_KOR.949"), "\xB0\xA1");
  EXPECT_STREQ(Utf8ToCodePage("\xC3\xA9", "ENU_USA.1252"), "\xE9");
  EXPECT_STREQ(Utf8ToCodePage("\xE3\x81\x82", ""), "\xE3\x81\x82") << "the default code page is UTF-8";
  EXPECT_STREQ(WideToCodePage("cht_hkg.950", u"\uFEFF\u4E2D"), "\xA4\xA4") << "the byte-order mark goes";
  EXPECT_STREQ(WideToCodePage("jpn_jpn.932", u"\uFEFF"), "?") << "a lone mark is a text of one unit";
  EXPECT_STREQ(WideToUtf8(Utf8ToWide("a\xE3\x81\x82")), "a\xE3\x81\x82");

  struct Case {
    const char* name;
    int cp;
  };
  // The number comes after the first dot, or from the start when there is no dot, and what follows
  // it is ignored: "a.949.1" gives 949. No number, or no name, gives 0.
  for (const Case& c : {Case{"jpn_jpn.932", 932}, Case{"chs_chn.936", 936}, Case{"1252", 1252}, Case{"", 0},
                        Case{"abc", 0}, Case{"x.y", 0}, Case{nullptr, 0}, Case{"a.949.1", 949}}) {
    EXPECT_EQ(CodePageOfLocale(c.name), c.cp) << (c.name ? c.name : "null");
  }
}

TEST(TextHelpers, KeepEscapesConvertsAroundControlEscapes) {
  // The second byte, 3, is the length byte and is below 16, so these four bytes pass through while
  // the characters on both sides are converted.
  const std::string escape = "\x01\x03\x05\x0F";
  EXPECT_EQ(CodePageToUtf8KeepEscapes(("\x82\xA0" + escape + "\x82\xA2").c_str(), "jpn_jpn.932"),
            "\xE3\x81\x82" + escape + "\xE3\x81\x84");
  EXPECT_EQ(CodePageToUtf8KeepEscapes("\x82\xA0", "jpn_jpn.932"), "\xE3\x81\x82");
  // An escape whose length byte is 16 or more is not one: the whole text is
  // converted as it is.
  EXPECT_EQ(CodePageToUtf8KeepEscapes("\xE9\x01\x10\xE9", "ENU_USA.1252"), "\xC3\xA9\x01\x10\xC3\xA9");
  EXPECT_EQ(CodePageToUtf8KeepEscapes("a\x01\x0F", "ENU_USA.1252"), "a\x01\x0F") << "cut off by the end";
}

TEST(TextHelpers, Utf8ChecksAndWidths) {
  struct Case {
    const char* text;
    bool valid;
    int width;
  };
  // Validity and width are judged apart: a cut-off sequence is invalid but still 2 wide. Width
  // goes by character, so "a" and one kana make 1 + 2 = 3.
  const Case cases[] = {
      {"plain", true, 5},
      {"\xE3\x81\x82", true, 2},
      {"a\xE3\x81\x82", true, 3},
      {"\xEF\xBD\xB1", true, 1},  // half-width katakana
      {"\xEF\xBF\xA0", true, 2},  // just past the half-width range
      {"\n", true, 0},
      {"\xC3\xA9", true, 2},
      {"\xF0\x9F\x98\x80", true, 2},
      {"\xE3\x81", false, 2},  // cut off: counted whole
      {"\x80", false, 0},
      {"\xF8\x88\x80\x80", false, 0},
      {"\xC0\xAF", true, 0},  // overlong forms pass the check; C0 is a stray byte for width
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(Utf8DisplayWidth(c.text), c.width) << c.text;
  }
  EXPECT_FALSE(IsValidUtf8(nullptr));
  EXPECT_EQ(Utf8DisplayWidth(nullptr), 0);
}

TEST(TextHelpers, NetEncodings) {
  // The ampersand and the equals sign stay, so a whole query string can be passed at once. A space
  // becomes a plus, and each UTF-8 byte is escaped by itself.
  EXPECT_EQ(UrlEncode("a b&c=d/\xC3\xA9"), "a+b&c=d%2F%C3%A9");
  EXPECT_EQ(UrlEncode("*-._~!"), "*-._%7E%21");
  EXPECT_EQ(UrlEncode(nullptr), "");
  struct Case {
    const char* bytes;
    const char* base64;
  };
  // One, two and three bytes end in two, one and no padding signs.
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"foobar", "Zm9vYmFy"}, Case{"\xFF\xFE\xFD", "//79"}}) {
    EXPECT_EQ(Base64Encode(c.bytes, std::strlen(c.bytes)), c.base64) << c.bytes;
  }
}

TEST(TextHelpers, ReplaceAllAndNumbers) {
  struct Case {
    const char *text, *search, *replacement, *want;
  };
  // Replaced text is not searched again, so "aaa" stops at six letters. Matches do not overlap,
  // and an empty search leaves the text alone.
  for (const Case& c : {Case{"aaa", "a", "aa", "aaaaaa"}, Case{"abcabc", "bc", "", "aa"}, Case{"abc", "", "x", "abc"},
                        Case{"aaaa", "aa", "b", "bb"}, Case{"", "a", "b", ""}}) {
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.want) << c.text << " " << c.search;
  }
  // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
  // counterpart, so negating it first would overflow.
  EXPECT_STREQ(IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_STREQ(IntToText(0), "0");
}

}  // namespace
}  // namespace narv
