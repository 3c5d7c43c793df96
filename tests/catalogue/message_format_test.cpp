/*
 * Checks FormatMessageText, which fills printf-style templates and also takes the Windows size
 * prefixes I64 and I32. The first test formats literal templates; the second fills a catalogue
 * line looked up in both languages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "catalogue/message_catalogue.h"

namespace narv {
namespace {

TEST(FormatMessageTextTest, FillsStandardAndWindowsConversions) {
  struct Case {
    const char* what;
    std::string actual;
    std::string expected;
  };
  // A wrong argument size would shift whatever follows, so the "60=16.6ms" case puts 64-bit values
  // between 32-bit ones and a text. In "%#018I64x" the width counts the prefix: "0x" and 16 digits
  // make 18.
  const Case cases[] = {
      {"plain text", FormatMessageText("no conversions"), "no conversions"},
      {"percent sign", FormatMessageText("100%% of %d", 7), "100% of 7"},
      {"width and precision", FormatMessageText("■V%d-%.2i:%5d(%s)", 3, 4, -12, "名前"), "■V3-04:  -12(名前)"},
      {"64-bit signed", FormatMessageText("%I64d|%I64d", std::numeric_limits<int64_t>::min(), int64_t{-1}),
       "-9223372036854775808|-1"},
      {"64-bit unsigned", FormatMessageText("%I64u", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {"64-bit hex with flags and width", FormatMessageText("%#018I64x %I64X", uint64_t{0xABCDEF0123}, uint64_t{255}),
       "0x000000abcdef0123 FF"},
      {"64-bit beside 32-bit arguments", FormatMessageText("%d=%I64d.%I64dms<%s>/%d", 60, int64_t{16}, int64_t{6}, "||", 59),
       "60=16.6ms<||>/59"},
      {"32-bit prefix", FormatMessageText("%I32d %I32u", int32_t{-5}, uint32_t{4000000000u}), "-5 4000000000"},
      {"star width", FormatMessageText("[%*d]", 4, 7), "[   7]"},
      {"null format", FormatMessageText(nullptr), ""},
      {"long result", FormatMessageText("%s!", std::string(5000, 'x').c_str()), std::string(5000, 'x') + "!"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(FormatMessageTextTest, FillsTheFrameRateLineInBothLanguages) {
  const char* key = "FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s";
  // Both languages take these eleven values in one order; 4 and 5 fill "%d.%dk" and give "4.5k".
  auto fill = [](const char* format) {
    return FormatMessageText(format, 60, int64_t{12}, int64_t{3}, "|||", 59, 10, 20, 300, 4, 5, "Ev1");
  };
  // There is no fixture here, so the test resets the shared language itself, to English now and
  // again at the end.
  ResetMessageCatalogue();
  EXPECT_EQ(fill(LocalizeMessage(key)), "FPS[Screen60=12.3ms<|||>/Inner59]MouseX10 Y20/Sprite300 [(4.5k)Ev time]=Ev1");
  g_MessageLanguage = 0;
  EXPECT_EQ(fill(LocalizeMessage(key)), "FPS[描画60=12.3ms<|||>/内部59]ﾏｳｽX10 Y20/ｽﾌﾟﾗｲﾄ300枚 [(4.5k)Ev処理]=Ev1");
  ResetMessageCatalogue();
}

}  // namespace
}  // namespace narv
