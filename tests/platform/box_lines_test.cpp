// The wrap of a message box's text, with a font whose Latin characters are
// one unit wide and all others two, so the widths below count half-width
// cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/box_lines.h"

namespace narv::platform {
namespace {

std::vector<std::string> Wrap(const std::string& text, int cells) {
  return WrapBoxText(text, cells, [](char32_t c) { return c < 0x80 ? 1 : 2; });
}

TEST(BoxLines, WrapsLatinAtBlanksAndJapaneseByItsLineBreakRules) {
  struct Case {
    const char* what;
    std::string text;
    int cells;
    std::vector<std::string> lines;
  } cases[] = {
      {"at the last blank that fits", "one two three", 9, {"one two", "three"}},
      {"a blank just past the width", "one two three", 7, {"one two", "three"}},
      {"a word wider than the line breaks where it must", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"line ends kept, an empty line too", "a\r\n\r\nb\nc\rd", 10, {"a", "", "b", "c", "d"}},
      {"between any two kana", "あいうえおかき", 8, {"あいうえ", "おかき"}},
      {"no line starts with 。", "あいうえ。か", 8, {"あいう", "え。か"}},
      {"no line starts with 、", "あいうえ、か", 8, {"あいう", "え、か"}},
      {"no line starts with a closing bracket", "「あいう」です", 8, {"「あい", "う」です"}},
      {"nor with a small kana", "かきくけっこ", 8, {"かきく", "けっこ"}},
      {"nor with a small katakana or the long mark", "アイウャーカキクーケ", 6, {"アイ", "ウャー", "カキ", "クーケ"}},
      {"no line ends with an opening bracket", "あいう「え」", 8, {"あいう", "「え」"}},
      {"Latin inside Japanese breaks beside it", "ファイルGame.iniを開く", 12, {"ファイル", "Game.iniを開", "く"}},
      {"a closing bracket stays after Latin", "「Game.ini」を開く", 12, {"「Game.ini」", "を開く"}},
      {"a list dash and its blank", "- または「Game.ini」を開く", 12, {"- または", "「Game.ini」", "を開く"}},
      {"a list dash keeps its word", "- abcdefghij", 6, {"- abcd", "efghij"}},
      {"a list dash keeps its bracket", "-「Configuration」", 12, {"-「Configura", "tion」"}},
      {"a line of nothing but marks breaks where it must", "。。。。。", 4, {"。。", "。。", "。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wrap(c.text, c.cells), c.lines);
  }
}

// The advice a start marker shows, at the box's width in cells: no line is
// a lone dash, none starts with a closing bracket or 。、, none ends with
// an opening bracket, and nothing is lost.
TEST(BoxLines, TheStartMarkersAdviceReadsRight) {
  const std::string text =
      "前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試し"
      "ください。\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- "
      "または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。";
  for (int cells : {40, 48, 60, 68}) {
    SCOPED_TRACE(cells);
    std::string joined;
    for (const std::string& line : Wrap(text, cells)) {
      EXPECT_NE(line, "-");
      EXPECT_NE(line, "- ");
      for (const char* start : {"」", "』", "。", "、", "）"}) EXPECT_NE(line.rfind(start, 0), 0u) << line;
      for (const char* end : {"「", "『", "【", "（"}) {
        EXPECT_FALSE(line.size() >= 3 && line.compare(line.size() - 3, 3, end) == 0) << line;
      }
      joined += line;
    }
    std::string unbroken;
    for (char ch : text) {
      if (ch != '\r' && ch != '\n') unbroken += ch;
    }
    // The one blank, after the second list dash, is not broken at.
    EXPECT_EQ(joined, unbroken);
  }
}

}  // namespace
}  // namespace narv::platform
