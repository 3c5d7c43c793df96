/*
 * Checks the message text record without looking at pixels: its defaults and limits, the line
 * layout, and the typewriter that decides how far a text is shown. Tests set SourceText and the
 * options, run Measure or Render, and read back the record's public fields. Render with 0 as its
 * first argument lays out and with 1 draws; TypePos says how far typing has come, and waits and
 * pauses hold it until the test clears them, as the owner would.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/basic_data.h"
#include "message/message_text_support.h"
#include "state/game_state.h"
#include "platform/dx.h"

namespace narv::test {
namespace {

using Record = MessageTextTest;

TEST_F(Record, StartsWithTheDefaultStyle) {
  MessageText t;
  // A new record has 24, not the fixture's default of 20; the layout tests show 20 once a text is
  // laid out.
  EXPECT_EQ(t.FontSize, 24);
  EXPECT_EQ(t.TypingSpeed, 240.0);
  EXPECT_EQ(t.ColorIndex, 0);
  EXPECT_EQ(t.EdgeWidth, 0);
  EXPECT_EQ(t.EdgeColor, -1);
  EXPECT_EQ(t.ShadowColor, -1);
  EXPECT_EQ(t.ColorTableDirty, 1);
  const int black = static_cast<int>(DxGetColor(0, 0, 0));
  t.ColorTable = {static_cast<int>(DxGetColor(255, 0, 0))};
  // An index outside the table, here -1 and 1 with a single row, gives black instead of reading
  // past it.
  EXPECT_EQ(t.ColorAt(-1), black);
  EXPECT_EQ(t.ColorAt(1), black);
  EXPECT_NE(t.ColorAt(0), black);
  MessageText copy = t;
  EXPECT_EQ(copy.ColorTable, t.ColorTable);
}

// The expected values follow 30 x (characters before the escape + 1) / step, never below 1: nine
// characters at step 2 give 300 / 2 = 150, and none at step 60 gives 0.5, raised to 1. The
// escape's own value of 500 plays no part.
TEST_F(Record, FirstSpeedEscapeCapsTheStartingSpeed) {
  struct Case {
    int at, step;
    double want;
  } cases[] = {{9, 1, 300.0}, {9, 2, 150.0}, {0, 1, 30.0}, {0, 2, 15.0}, {0, 60, 1.0}};
  for (const Case& c : cases) {
    frameStep_ = c.step;
    MessageText t;
    t.TypingSpeed = 1000.0;
    t.SourceText = std::string(c.at, 'a') + Esc(kEscSpeed, 500) + "b";
    t.BeginMessage();
    EXPECT_DOUBLE_EQ(t.TypingSpeed, c.want) << c.at << " at step " << c.step;
  }
}

// Scale 2 halves the limits: 128 becomes 64 and, at version 230, 4 becomes 2. Version 210 has the
// higher lower limit, 7 at scale 1.
TEST_F(Record, ClampFontSizeByScaleAndVersion) {
  struct Case {
    int scale, version, size, want;
  } cases[] = {{1, 230, 2, 4},   {1, 230, 300, 128}, {1, 210, 2, 7},  {1, 210, 200, 128},
               {2, 230, 100, 64}, {2, 230, 1, 2},     {2, 210, 90, 64}, {2, 210, 70, 64}, {2, 210, 40, 40}};
  for (const Case& c : cases) {
    screenScale_ = c.scale;
    SetDataVersion(c.version);
    EXPECT_EQ(ClampFontSize(c.size), c.want) << c.scale << "/" << c.version << "/" << c.size;
  }
}

TEST_F(Record, MeasureOfAnEmptyTextIsZero) {
  MessageText t;
  int w = -1, h = -1;
  t.Measure(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

using Layout = MessageTextTest;

TEST_F(Layout, MeasuresFollowSizesAndSpacing) {
  SetOption(11, 10);  // (16 x 10) / 32 = 5 pixels after each line
  MessageText t;
  t.SourceText = "AB\n" + Esc(kEscFontSize, 30) + "C\nD";
  int w = 0, h = 0;
  t.Measure(&w, &h);
  ASSERT_EQ(t.LineTops.size(), 3u);
  // Each top is the previous top plus that line's size and the spacing: 0 + 20 + 5 = 25, then 25 +
  // 30 + 5 = 60. The size escape carries on into line three, and no spacing follows the last line,
  // so the height is 60 + 30 = 90.
  EXPECT_EQ(t.LineTops, (std::vector<int>{0, 25, 60}));
  EXPECT_EQ(t.LineSizes, (std::vector<int>{20, 30, 30}));
  EXPECT_EQ(t.LineWidths[0], Width("AB"));
  EXPECT_EQ(t.LineWidths[1], Width("C", 30));
  EXPECT_EQ(w, std::max(Width("AB"), Width("C", 30)));
  EXPECT_EQ(h, 90);

  SetOption(kOptionTileSize, 48);  // the tile byte counts up to 32: 10 pixels
  // The text itself is unchanged, so BegunText is emptied to have it laid out afresh with the new
  // option.
  t.BegunText.clear();
  t.Measure(&w, &h);
  EXPECT_EQ(t.LineTops[1], 30);
}

TEST_F(Layout, SpacingOverrideAndLetterAdjustment) {
  MessageText t;
  t.SourceText = Esc(kEscSpace, 1000 - 4) + "A\nB";
  t.Measure(nullptr, nullptr);
  // The escape value carries an offset of 1000, so 996 means -4 and the second line moves up to 20
  // - 2 = 18. The letter escape below has an offset of 120 and takes 3 pixels from each of the two
  // letters.
  EXPECT_EQ(t.LineTops[1], 20 + (16 * -4) / 32);

  t.SourceText = Esc(kEscSpacing, 120 + 3) + "AB";
  t.Measure(nullptr, nullptr);
  EXPECT_EQ(t.LineWidths[0], Width("A") + Width("B") - 2 * 3);
}

TEST_F(Layout, LeadingBreaksBeforeVersion203AddOnlySpacing) {
  MessageText t;
  t.SourceText = "\n\nA";
  SetDataVersion(230);
  t.Measure(nullptr, nullptr);
  EXPECT_EQ(t.LineTops[2], 40);
  SetDataVersion(200);
  t.BegunText.clear();
  t.Measure(nullptr, nullptr);
  EXPECT_EQ(t.LineTops[2], 0);
}

TEST_F(Layout, EscapesSetColourSlotEdgeAndPen) {
  MessageText t;
  t.ColorTableDirty = 0;
  t.ColorTable.assign(20, 0);
  // The slot byte is stored as value + 14: 23 is past slot 3.
  t.SourceText = Esc(kEscColor, 50) + MakeEscape(kEscFontSlot, 23) + Esc(kEscWaitE, 30) + Esc(kEscMoveX, 5000 + 7);
  t.Measure(nullptr, nullptr);
  // Row 50 is held to the last of the 20 rows, and slot and edge likewise to 3 and 9. The pen
  // value is taken less its offset of 5000.
  EXPECT_EQ(t.ColorIndex, 19);
  EXPECT_EQ(t.FontSlot, 3);
  EXPECT_EQ(t.EdgeWidth, 9);
  EXPECT_EQ(t.PenX, 7);
}

TEST_F(Layout, CentredAndRightLinesShiftByWhatTheyLack) {
  MessageText t;
  t.SourceText = "WWWW\n" + Esc(kEscAlignCenter) + "W";
  t.Measure(nullptr, nullptr);
  // Raw widths leave the alignment out: the centred line still measures one W, and what it lacks
  // is the widest raw width minus its own.
  EXPECT_EQ(t.MaxLineRawWidth, t.LineRawWidths[0]);
  EXPECT_EQ(t.LineRawWidths[1], Width("W"));
}

using Typewriter = MessageTextTest;

TEST_F(Typewriter, LongCharactersCostTwoUnits) {
  MessageText t;
  // The literal is split because "a" would otherwise be read as another hex digit. The kana has
  // three bytes but costs two units, so nothing shows at 1.
  t.SourceText = "\xE3\x81\x82" "a";  // a kana, then a Latin letter
  struct Case {
    double pos;
    int pen;
  } cases[] = {{1, 0}, {2, Width("\xE3\x81\x82")}, {3, Width("\xE3\x81\x82") + Width("a")}};
  for (const Case& c : cases) {
    t.TypePos = c.pos;
    t.Render(1, 0, 1, 1);
    EXPECT_EQ(t.PenX, c.pen) << c.pos;
  }
}

TEST_F(Typewriter, StyleEscapesCostNoTypingTime) {
  MessageText t;
  t.SourceText = Esc(kEscE) + Esc(kEscColor, 1) + Esc(kEscN) + Esc(kEscShadowOn);
  t.Render(0, 0, 1, 1);  // begins the text
  t.TypePos = 1;
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.ReadPos, static_cast<int>(t.SourceText.size()));
  // The style bytes are all counted as untyped, which is why a position of 1 is enough to reach
  // the end.
  EXPECT_EQ(t.UntypedBytes, static_cast<int>(t.SourceText.size()));
  EXPECT_EQ(t.PenX, 0);
}

TEST_F(Typewriter, WaitStopsOnceAndPauseUntilCleared) {
  MessageText t;
  t.SourceText = "ab" + Esc(kEscDot) + "cd" + Esc(kEscBang) + "ef";
  t.Render(0, 0, 1, 1);
  // Far past the end of the text, so only the wait and the pause can stop it.
  t.TypePos = 1000;
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.WaitFrames, 16);
  EXPECT_EQ(t.PenX, Width("a") + Width("b"));
  t.Render(0, 0, 1, 1);  // a running wait stops layout at the same place
  EXPECT_EQ(t.PenX, Width("a") + Width("b"));
  t.WaitFrames = 0;  // the owner counted it down
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.WaitFrames, 0) << "the same wait never starts again";
  EXPECT_EQ(t.Paused, 1);
  EXPECT_EQ(t.PenX, Width("a") + Width("b") + Width("c") + Width("d"));
  t.Paused = 0;
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.Paused, 0);
  EXPECT_EQ(t.ReadPos, static_cast<int>(t.SourceText.size()));
}

TEST_F(Typewriter, InstantShowsEverythingAndInstantRunsCarryThePosition) {
  MessageText t;
  t.Instant = 1;
  t.SourceText = "abc\ndef";
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.ReadPos, static_cast<int>(t.SourceText.size()));

  MessageText r;
  r.SourceText = "a" + Esc(kEscRight) + "bcd" + Esc(kEscLeft) + "ef";
  r.Render(0, 0, 1, 1);
  r.TypePos = 2;  // the typewriter reaches the start escape
  r.Render(1, 0, 1, 1);
  // Every character up to the end escape shows in the frame the start escape
  // is reached, and the typewriter stands behind the end escape's first
  // byte: one unit more shows "e", not "f".
  EXPECT_EQ(r.TypePos, 5.0);
  EXPECT_EQ(r.PenX, Width("a") + Width("b") + Width("c") + Width("d") + Width("e"));
}

TEST_F(Typewriter, AutoCloseAndSpeedOnlyWhenDrawing) {
  MessageText t;
  t.SourceText = "a" + Esc(kEscCaret) + Esc(kEscSpeed, 0);
  t.Render(0, 0, 1, 1);
  EXPECT_EQ(t.AutoClose, 0);
  t.TypePos = 100;
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.AutoClose, 1);
  // A speed escape of 0 selects the game's picture text speed instead of stopping the typewriter.
  EXPECT_EQ(t.TypingSpeed, g_SystemState.message.PictureTextSpeed);
}

}  // namespace
}  // namespace narv::test
