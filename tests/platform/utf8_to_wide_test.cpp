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

}  // namespace
