/*
 * Checks the conversion of text between code pages, UTF-16 and UTF-8 against tables of byte
 * strings with their expected results written out. The first test sends UTF-8 through SvcToWide
 * alone. The second sends each row both through SvcToWide and SvcFromWide and through
 * SvcCodePageToUtf8, and holds both ways to the same expected bytes. It then feeds the row in two
 * pieces at each possible cut, where the count of bytes used by the first call decides where the
 * second begins.
 */
#include <gtest/gtest.h>

#include "platform/services_files.h"

namespace {

// A malformed run (a bad lead byte alone, or a lead byte with the trail
// bytes it got before the sequence broke) becomes one U+FFFD, so damaged
// input never stops the conversion.
TEST(Utf8ToWide, ConvertsValidTextAndReplacesEachMalformedSequence) {
  struct Case {
    const char* what;
    std::string_view utf8;
    std::u16string_view expected;
  };
  // F0 9F 8E AE is U+1F3AE and becomes the pair D83C DFAE. C0 can begin no sequence, so C0 80
  // gives two replacements, while ED A0 80 counts as one run and gives one. Literals are split
  // after a hex escape where a following letter such as b would be read as another hex digit.
  const Case cases[] = {
      {"empty", "", u""},
      {"ASCII with line breaks", "a\r\nb", u"a\r\nb"},
      {"two-byte", "\xC2\xA9", u"\u00A9"},
      {"Japanese and full-width blank", "エラー　：", u"エラー　："},
      {"half-width katakana", "ｼｽﾃﾑ", u"ｼｽﾃﾑ"},
      {"outside the basic plane becomes a surrogate pair", "\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
      {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"lone continuation byte", "a\x80" "b", u"a\uFFFDb"},
      {"overlong lead byte, then a lone trail byte", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"above the highest scalar", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"invalid lead byte", "\xFF" "x", u"\uFFFDx"},
      {"sequence cut short by the end", "\xE3\x81", u"\uFFFD"},
      {"sequence cut short by ASCII", "\xE3\x81" "A", u"\uFFFDA"},
      {"embedded zero is kept", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(SvcToWide(65001, c.utf8), c.expected) << c.what;
}

// The one-pass conversion answers what the way through UTF-16 answers, for
// whole texts and for texts fed in pieces that cut characters apart.
TEST(CodePageToUtf8, OnePassGivesTheCharactersOfTheWayThroughUtf16) {
  struct Case {
    const char* what;
    int cp;
    std::string_view bytes;
    std::string_view expected;
  };
  const Case cases[] = {
      {"932 kana, kanji and ASCII", 932, "a\x82\xA0\x8A\xBF" "b", "a\xE3\x81\x82\xE6\xBC\xA2" "b"},
      {"932 half-width katakana", 932, "\xB1", "\xEF\xBD\xB1"},
      {"932 byte that begins nothing", 932, "\xA0x", "\xEF\xBF\xBDx"},
      {"932 lead byte cut off by the end", 932, "a\x82", "a\xEF\xBF\xBD"},
      {"932 lead byte with a byte that cannot follow", 932, "\x82\x20z", "\xEF\xBF\xBD z"},
      {"949 hangul", 949, "\xB0\xA1", "\xEA\xB0\x80"},
      {"950 hanzi", 950, "\xA4\xA4", "\xE4\xB8\xAD"},
      {"1252 letters", 1252, "\xE9\x80", "\xC3\xA9\xE2\x82\xAC"},
      {"1252 undefined bytes stay C1 controls", 1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"UTF-8 kept", 65001, "\xE3\x81\x82\xF0\x9F\x8E\xAE", "\xE3\x81\x82\xF0\x9F\x8E\xAE"},
      {"UTF-8 malformed runs", 0, "a\x80\xC0\x80\xED\xA0\x80\xE3\x81", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"embedded zero", 932, std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  // The row with code page 0 expects the same treatment as 65001: 80, C0, 80, ED A0 80 and E3 81
  // make five replacements.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SvcFromWide(65001, SvcToWide(c.cp, c.bytes)), c.expected) << "the way through UTF-16";
    std::string whole;
    size_t used = 0;
    ASSERT_TRUE(SvcCodePageToUtf8(c.cp, c.bytes, true, &whole, &used));
    EXPECT_EQ(whole, c.expected);
    EXPECT_EQ(used, c.bytes.size());
    // Every cut into two pieces: what the first leaves begins the second.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      // Both calls append to the same string. With the flag false, an unfinished character must
      // stay unread: the first row cut at 2 ends in 82, so the first call uses one byte and the
      // second starts at 82 again.
      std::string pieces;
      size_t first = 0, second = 0;
      ASSERT_TRUE(SvcCodePageToUtf8(c.cp, c.bytes.substr(0, cut), false, &pieces, &first));
      ASSERT_LE(first, cut);
      ASSERT_TRUE(SvcCodePageToUtf8(c.cp, c.bytes.substr(first), true, &pieces, &second));
      EXPECT_EQ(pieces, c.expected) << "cut at " << cut;
      EXPECT_EQ(first + second, c.bytes.size());
    }
  }
  // Both outputs start with telltale values, so the refusal must be seen to leave the text alone
  // and to set the count to 0.
  std::string out = "kept";
  size_t used = 1;
  EXPECT_FALSE(SvcCodePageToUtf8(437, "x", true, &out, &used)) << "a code page the system does not have";
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(used, 0u);
}

}  // namespace
