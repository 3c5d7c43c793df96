#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "message/message_text_support.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_text.h"
#include "platform/state/state.h"

namespace narv::test {
namespace {

constexpr unsigned kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF;

struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool Empty() const { return x1 < x0; }
};

// Flat-coloured images by name, for icons and inline images.
class SolidImages : public MessageGraphics {
 public:
  static int Make(int w, int h, unsigned colour) {
    const int img = DxCreateBlankImage(w, h);
    DxSetDrawScreen(img);
    DxDrawBox(0, 0, w, h, colour, 1);
    DxSetDrawScreen(kDxBackScreen);
    return img;
  }
  int LoadIcon(const std::string&) override { return Make(12, 12, kCyan); }
  int InlineImage(const std::string& file) override {
    asked.push_back(file);
    if (file == "sheet.png") {
      if (sheet == 0) {
        // Left half yellow, right half cyan: a cut shows which part it took.
        sheet = Make(64, 64, kYellow);
        DxSetDrawScreen(sheet);
        DxDrawBox(32, 0, 64, 64, kCyan, 1);
        DxSetDrawScreen(kDxBackScreen);
      }
      return sheet;
    }
    if (file == "strip.png") {
      // Four 16 x 16 cells in a row: red, green, blue, yellow.
      if (strip == 0) {
        strip = Make(64, 16, kRed);
        DxSetDrawScreen(strip);
        DxDrawBox(16, 0, 32, 16, kGreen, 1);
        DxDrawBox(32, 0, 48, 16, kBlue, 1);
        DxDrawBox(48, 0, 64, 16, kYellow, 1);
        DxSetDrawScreen(kDxBackScreen);
      }
      return strip;
    }
    return 0;
  }
  std::vector<std::string> asked;
  int sheet = 0, strip = 0;
};

class Drawing : public MessageTextTest {
 protected:
  void SetUp() override {
    MessageTextTest::SetUp();
    SetMessageGraphics(&images_);
    DxClearDrawScreen();
  }
  static Box Ink(unsigned colour) {
    const auto& b = *platform::State().back;
    Box box;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if ((b.Row(y)[x] & 0xFFFFFF) == colour)
          box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    return box;
  }
  // A record at (ox, oy) with colour rows red, green, blue, yellow and row 13 cyan.
  static MessageText Text(const std::string& s, float ox = 20, float oy = 40) {
    MessageText t;
    t.ColorTableDirty = 0;
    t.ColorTable.assign(14, static_cast<int>(DxGetColor(128, 128, 128)));
    t.ColorTable[0] = static_cast<int>(DxGetColor(255, 0, 0));
    t.ColorTable[1] = static_cast<int>(DxGetColor(0, 255, 0));
    t.ColorTable[2] = static_cast<int>(DxGetColor(0, 0, 255));
    t.ColorTable[3] = static_cast<int>(DxGetColor(255, 255, 0));
    t.ColorTable[13] = static_cast<int>(DxGetColor(0, 255, 255));
    t.OriginX = ox, t.OriginY = oy;
    t.SourceText = s;
    t.Instant = 1;
    return t;
  }
  static void Draw(MessageText& t) {
    t.Render(0, 0, 1, 1);
    t.Render(1, 0, 1, 1);
  }
  SolidImages images_;
};

TEST_F(Drawing, ColoursAndSizesLandWhereThePenPutsThem) {
  MessageText t = Text("H" + Esc(kEscColor, 1) + Esc(kEscFontSize, 40) + "H");
  Draw(t);
  const Box red = Ink(kRed), green = Ink(kGreen);
  ASSERT_FALSE(red.Empty());
  ASSERT_FALSE(green.Empty());
  EXPECT_GE(red.x0, 20);
  EXPECT_LT(red.x1, 20 + Width("H"));
  EXPECT_GE(green.x0, 20 + Width("H"));
  EXPECT_GT(green.y1 - green.y0, (red.y1 - red.y0) * 3 / 2) << "the second glyph is twice the size";
  // Both stand on the line's bottom: the small glyph was drawn before the
  // large one raised the line, so it stays at the top.
  EXPECT_LT(red.y1, green.y1);
}

TEST_F(Drawing, EdgeAndShadowUseTheirRows) {
  g_SystemState.message.ShadowOffset = 2;
  MessageText t = Text(Esc(kEscColorE, 2 + 1) + Esc(kEscWaitE, 2) + "I");
  Draw(t);
  const Box fill = Ink(kRed), edge = Ink(kBlue);
  ASSERT_FALSE(fill.Empty());
  ASSERT_FALSE(edge.Empty());
  EXPECT_LT(edge.x0, fill.x0);
  EXPECT_GT(edge.x1, fill.x1);

  DxClearDrawScreen();
  MessageText s = Text(Esc(kEscColorS, 3 + 1) + "I");
  Draw(s);
  const Box body = Ink(kRed), shadow = Ink(kYellow);
  ASSERT_FALSE(shadow.Empty());
  EXPECT_EQ(shadow.x1, body.x1 + 2);
  EXPECT_EQ(shadow.y1, body.y1 + 2);

  DxClearDrawScreen();
  MessageText off = Text(Esc(kEscShadowOff) + Esc(kEscColorS, 3 + 1) + "I");
  Draw(off);
  EXPECT_TRUE(Ink(kYellow).Empty());
}

TEST_F(Drawing, RubySitsOverItsBase) {
  MessageText t = Text(Esc(kEscRuby) + "WWW,i]");
  Draw(t);
  const Box base = Ink(kRed), ruby = Ink(kCyan);
  ASSERT_FALSE(base.Empty());
  ASSERT_FALSE(ruby.Empty());
  EXPECT_LT(ruby.y1, base.y0);
  const int mid = (base.x0 + base.x1) / 2;
  EXPECT_LE(ruby.x0, mid + 2);
  EXPECT_GE(ruby.x1, mid - 2);
  EXPECT_EQ(t.PenX, 3 * Width("W"));
}

TEST_F(Drawing, RubyIsHeldBackUntilItsBaseIsTyped) {
  MessageText t = Text(Esc(kEscRuby) + "WWWW,i]");
  t.Instant = 0;
  t.Render(0, 0, 1, 1);
  t.TypePos = 1;  // three of the four base characters
  t.Render(1, 0, 1, 1);
  EXPECT_EQ(t.PenX, 3 * Width("W"));
  EXPECT_FALSE(Ink(kRed).Empty());
  EXPECT_TRUE(Ink(kCyan).Empty());
}

TEST_F(Drawing, IconsAndInlineImagesTakeTheirRoom) {
  g_MessageResources.IconHandles.assign(4, 0);
  g_MessageResources.IconWidths.assign(kIconSlots, 0);
  g_MessageResources.IconHeights.assign(kIconSlots, 0);
  g_MessageResources.IconHandles[3] = images_.LoadIcon("");
  g_MessageResources.IconWidths[3] = g_MessageResources.IconHeights[3] = 12;
  MessageText t = Text("H" + Esc(kEscIcon, 3) + Esc(kEscIcon, 2) + "H", 20, 40);
  Draw(t);
  const Box icon = Ink(kCyan);
  ASSERT_FALSE(icon.Empty());
  EXPECT_EQ(icon.x0, 20 + Width("H"));
  EXPECT_EQ(icon.x1 - icon.x0 + 1, 12);
  EXPECT_EQ(icon.y1, 40 + 20 - 1) << "the icon stands on the line's bottom";
  EXPECT_EQ(t.PenX, 2 * Width("H") + 12) << "a missing icon takes no room";

  DxClearDrawScreen();
  std::string img = Esc(kEscImage) + "<CUT/X32-64/Y0-16>sheet.png]";
  MessageText cut = Text(img + Esc(kEscIconSize, 50) + Esc(kEscImage) + "sheet.png]" + Esc(kEscImage) + "none.png]H");
  Draw(cut);
  const Box cyan = Ink(kCyan), yellow = Ink(kYellow);
  ASSERT_FALSE(cyan.Empty());
  EXPECT_EQ(cyan.x0, 20);
  EXPECT_EQ(cyan.x1 - cyan.x0 + 1, 32 + 32) << "the cut cell, then the right half of the half-size sheet";
  ASSERT_FALSE(yellow.Empty());
  EXPECT_EQ(yellow.x0, 20 + 32);
  EXPECT_EQ(yellow.x1 - yellow.x0 + 1, 16);
  EXPECT_EQ(cut.PenX, 32 + 32 + Width("H"));
}

TEST_F(Drawing, CutRectanglesAreHeldInsideTheImage) {
  MessageText t = Text(Esc(kEscImage) + "<CUT/X48-200/Y0-900>sheet.png]");
  Draw(t);
  const Box cyan = Ink(kCyan);
  ASSERT_FALSE(cyan.Empty());
  EXPECT_EQ(cyan.x1 - cyan.x0 + 1, 16);
  EXPECT_EQ(t.PenX, 16);
}

// An animated inline image shows the cell the frame counter names. The
// counter may be any int32 (a game or a save sets it): below 0 as above,
// every frame shows one whole cell, the cells follow one another at the
// image's pace and the pen moves on by one cell's width.
TEST_F(Drawing, AnimatedInlineImagesShowWholeCellsForAnyFrameCounter) {
  constexpr std::array<unsigned, 4> kCells{kRed, kGreen, kBlue, kYellow};
  const std::string text = Esc(kEscImage) + "<ANIME/X4/Y1/10>strip.png]";
  for (const int32_t start : {std::numeric_limits<int32_t>::min(), -1000, -25, 0, 37,
                              std::numeric_limits<int32_t>::max() - 70}) {
    SCOPED_TRACE(start);
    std::vector<int> shown;
    for (int32_t i = 0; i < 8; ++i) {
      g_SystemState.frameCounter = start + 10 * i;
      DxClearDrawScreen();
      MessageText t = Text(text);
      Draw(t);
      EXPECT_EQ(t.PenX, 16);
      int cell = -1;
      for (size_t k = 0; k < kCells.size(); ++k) {
        const Box b = Ink(kCells[k]);
        if (b.Empty()) continue;
        EXPECT_EQ(cell, -1) << "one cell a frame";
        cell = static_cast<int>(k);
        EXPECT_EQ(b.x0, 20);
        EXPECT_EQ(b.y0, 40);
        EXPECT_EQ(b.x1 - b.x0 + 1, 16) << "the whole cell";
        EXPECT_EQ(b.y1 - b.y0 + 1, 16);
      }
      shown.push_back(cell);
    }
    ASSERT_NE(shown[0], -1);
    for (size_t i = 1; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 4) << "ten frames on, the next cell";
    }
  }
}

TEST_F(Drawing, OlderRubyShowsWholeAndItsBaseIsTypedAfterIt) {
  SetDataVersion(220);
  // "A", the unit (header at 1, base "BC" at 4, "," at 6, "x" at 7, "]" at
  // 8), then "D" at 9.
  MessageText t = Text("A" + Esc(kEscRuby) + "BC,x]D");
  t.Instant = 0;
  t.Render(0, 0, 1, 1);
  const int a = Width("A"), unit = Width("A") + Width("B") + Width("C");
  struct Step {
    double typePos;
    int pen;
    double typePosAfter;
    bool ruby;
  } steps[] = {
      {1, a, 1, false},
      {2, unit, 7, true},  // reached: base and ruby at once; raised to the end (9) less the base (2)
      {8, unit, 8, true},  // the base's two bytes are typed out first
      {9, unit + Width("D"), 9, true},
  };
  for (const Step& s : steps) {
    DxClearDrawScreen();
    t.TypePos = s.typePos;
    t.Render(1, 0, 1, 1);
    EXPECT_EQ(t.PenX, s.pen) << s.typePos;
    EXPECT_EQ(t.TypePos, s.typePosAfter) << s.typePos;
    EXPECT_EQ(!Ink(kCyan).Empty(), s.ruby) << s.typePos;
  }
  EXPECT_EQ(t.UntypedBytes, 3 - 2) << "the header's three bytes less the base";
}

// Icon 3 is 16 x 8 and cyan; the cut is 32 x 16 and yellow. The text "H",
// the icon and the cut, turned a quarter clockwise about (200, 40): the line
// runs down the screen and each item's top now faces right.
TEST_F(Drawing, TurnedTextTurnsItsIconsAndImagesWithIt) {
  g_MessageResources.IconHandles.assign(4, 0);
  g_MessageResources.IconWidths.assign(kIconSlots, 0);
  g_MessageResources.IconHeights.assign(kIconSlots, 0);
  g_MessageResources.IconHandles[3] = SolidImages::Make(16, 8, kCyan);
  g_MessageResources.IconWidths[3] = 16;
  g_MessageResources.IconHeights[3] = 8;
  const std::string text = "H" + Esc(kEscIcon, 3) + Esc(kEscImage) + "<CUT/X0-32/Y0-16>sheet.png]";
  const double quarter = std::acos(0.0);
  struct Case {
    const char* what;
    int version, scale, zoom;
    double xyScale;
    int percent;
    Box icon, cut;  // inclusive ink boxes
  };
  const int h20 = Width("H");
  const Case cases[] = {
      // Line size 20: the icon's top is 12 above the line's bottom, the cut's 4.
      {"turned", 230, 1, 100, 1, 100, {180, 40 + h20, 187, 40 + h20 + 15}, {180, 40 + h20 + 16, 195, 40 + h20 + 47}},
      {"before 230 the angle is ignored", 220, 1, 100, 1, 100, {200 + h20, 52, 200 + h20 + 15, 59},
       {200 + h20 + 16, 44, 200 + h20 + 47, 59}},
      // Doubled, half-size items: the icon 8 x 4 at twice the scale.
      {"scaled, half-size items", 230, 1, 100, 2, 50, {160, 40 + 2 * h20, 167, 40 + 2 * h20 + 15},
       {160, 40 + 2 * h20 + 16, 175, 40 + 2 * h20 + 47}},
      // Text zoom 200 on a doubled screen: each item as large as unturned
      // (twice its size), standing twice its height over the line's bottom.
      {"text zoom 200 at scale 2", 230, 2, 200, 1, 100, {160, 40 + 2 * h20, 175, 40 + 2 * h20 + 31},
       {160, 40 + 2 * h20 + 32, 191, 40 + 2 * h20 + 95}},
  };
  for (const Case& c : cases) {
    SetDataVersion(c.version);
    screenScale_ = c.scale;
    g_MessageResources.TextZoom = c.zoom;
    g_MessageResources.ClearFontHandles();
    DxClearDrawScreen();
    MessageText t = Text(Esc(kEscIconSize, c.percent) + text, 200, 40);
    t.Render(0, quarter, c.xyScale, c.xyScale);
    t.Render(1, quarter, c.xyScale, c.xyScale);
    const Box icon = Ink(kCyan), cut = Ink(kYellow), glyph = Ink(kRed);
    EXPECT_EQ((std::array{icon.x0, icon.y0, icon.x1, icon.y1}), (std::array{c.icon.x0, c.icon.y0, c.icon.x1, c.icon.y1}))
        << c.what;
    EXPECT_EQ((std::array{cut.x0, cut.y0, cut.x1, cut.y1}), (std::array{c.cut.x0, c.cut.y0, c.cut.x1, c.cut.y1}))
        << c.what;
    ASSERT_FALSE(glyph.Empty()) << c.what;
    if (c.version >= 230) {
      EXPECT_LT(glyph.x1, 200) << c.what << ": the glyph turns too";
      EXPECT_LT(glyph.y1, icon.y0) << c.what;
    }
  }
}

// Text zoom 200 draws from fonts made at half size, doubled; inline images
// are doubled too and stand on the line's bottom, their room twice their
// width.
TEST_F(Drawing, TextZoom200DoublesImagesOnTheLinesBottom) {
  g_MessageResources.TextZoom = 200;
  struct Case {
    int scale;
    int fontSize;  // the size the fonts are made at
    int top;       // of the image, from the origin
  } cases[] = {
      {1, 10, -12},  // the line's bottom is at 20, the image 32 tall
      {2, 20, 8},    // everything doubled: the line's bottom at 40
  };
  for (const Case& c : cases) {
    screenScale_ = c.scale;
    g_MessageResources.ClearFontHandles();
    DxClearDrawScreen();
    MessageText t = Text("H" + Esc(kEscImage) + "<CUT/X0-32/Y0-16>sheet.png]H", 20, 40);
    Draw(t);
    const int w = Width("H", c.fontSize);
    const Box image = Ink(kYellow), glyphs = Ink(kRed);
    ASSERT_FALSE(image.Empty()) << c.scale;
    EXPECT_EQ(image.x0, 20 + 2 * w) << c.scale;
    EXPECT_EQ(image.x1 - image.x0 + 1, 64) << c.scale;
    EXPECT_EQ(image.y0, 40 + c.top) << c.scale;
    EXPECT_EQ(image.y1, 40 + 2 * 20 / (3 - c.scale) - 1) << c.scale;
    EXPECT_GT(glyphs.x1, image.x1) << c.scale << ": the second glyph follows the image's room";
    EXPECT_LE(glyphs.y1, image.y1) << c.scale;
    EXPECT_EQ(t.PenX, 2 * w + 32) << c.scale;
  }
}

TEST_F(Drawing, AGlyphItsFontCannotDrawIsReportedOnceAndLeftOut) {
  MessageText t = Text("HHI");
  t.Render(0, 0, 1, 1);
  DxDeleteAllFonts();  // the cached handles no longer draw
  for (int frame = 0; frame < 3; ++frame) t.Render(1, 0, 1, 1);
  ASSERT_EQ(TextReports().size(), 2u) << "one report per glyph and size";
  EXPECT_NE(TextReports()[0].message.find("H"), std::string::npos) << TextReports()[0].message;
  EXPECT_NE(TextReports()[1].message.find("I"), std::string::npos) << TextReports()[1].message;
  EXPECT_EQ(t.PenX, 0) << "left out without moving the pen";
  EXPECT_TRUE(Ink(kRed).Empty());
}

}  // namespace
}  // namespace narv::test
