/*
 * Checks the text functions by drawing into the platform's back buffer and reading its pixels
 * back, and by comparing measured widths with font sizes. Most tests share a fixture that starts
 * the platform with a small screen, clears it between drawings and compares snapshots or the
 * bounds of the ink. A second group registers private fonts, either from a renamed copy on disk or
 * through a stream provider that counts opens and bytes, and follows when a font file is opened,
 * kept and closed. These counts depend on the order of registration, first text, handle deletion
 * and removal, so steps in those tests cannot be moved freely. The last tests use the glyph cache
 * and the coverage dilation directly, without a running platform.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/shutdown_hooks.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/text/font_resolver.h"
#include "platform/text/fonts.h"
#include "platform/text/glyph_cache.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kRed = 0xFF0000;

// Starts the platform for each test and offers static helpers that read the back buffer straight
// from the platform's state, so they see what the last drawing calls left there.
class Text : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The screen size is set before the platform starts. Tests that scan 320 columns and 120 rows
    // by literal numbers rely on it, as do the boxes that fill the whole screen.
    DxSetGraphMode(320, 120, 32, 60);
    ASSERT_EQ(DxInit(), 0);
  }
  // The mask drops the top byte, so results compare directly with 0xRRGGBB constants. Neither
  // coordinate is checked, so callers must stay inside the screen.
  static uint32_t Pixel(int x, int y) { return State().back->Row(y)[x] & 0xFFFFFF; }
  static void Clear() { DxClearDrawScreen(); }
  // Columns [first, last] that hold any non-black pixel; first > last when none.
  static std::pair<int, int> InkColumns() {
    const auto& b = *State().back;
    // With no ink these starting values come back unchanged as {width, -1}. That is why tests can
    // check that something was drawn by asking for a last column above 0.
    int first = b.Width(), last = -1;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        if (b.Row(y)[x] & 0xFFFFFF) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    return {first, last};
  }
  struct Box {
    int x0, y0, x1, y1;  // inclusive; x0 > x1 when empty
    bool operator==(const Box&) const = default;
  };
  // Finds the smallest rectangle round the non-black pixels. It starts from an inverted box, so
  // the first ink pixel sets all four sides at once and a blank screen returns the inverted box
  // itself.
  static Box InkBox() {
    const auto& b = *State().back;
    Box box{b.Width(), b.Height(), -1, -1};
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        if (!(b.Row(y)[x] & 0xFFFFFF)) continue;
        box = Box{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
      }
    }
    return box;
  }
  // Returns a copy, so a picture taken here can still be compared after the screen is cleared and
  // drawn again. Whole 32-bit pixels are copied, so equality covers the top byte as well as the
  // colour.
  static std::vector<uint32_t> Snapshot() {
    const auto& b = *State().back;
    return std::vector<uint32_t>(b.Data(), b.Data() + static_cast<size_t>(b.Width()) * b.Height());
  }
};

// Uses no fixture: the length of a character is found from the code page and the bytes alone,
// before any platform start. The answer is 1 to 4 bytes, or -1 for a byte that cannot start a
// character, an unknown page or a null string.
TEST(CharBytes, LeadBytesOfEachCodePage) {
  struct Case {
    int cp;
    const char* bytes;
    int want;
    const char* what;
  } cases[] = {
      {65001, "A", 1, "ASCII"},
      {65001, "\xC3\xA9", 2, "two-byte lead"},
      {65001, "\xE3\x81\x82", 3, "kana"},
      {65001, "\xF0\x9F\x98\x80", 4, "four-byte lead"},
      {65001, "\x80", -1, "a continuation byte cannot start a character"},
      {65001, "\xBF", -1, "last continuation byte"},
      {65001, "\xF8", -1, "11111xxx starts nothing"},
      {65001, "\xFF", -1, "0xFF starts nothing"},
      {0, "\xE3\x81\x82", 3, "code page 0 is UTF-8"},
      {932, "\x82\xA0", 2, "Shift_JIS first lead range"},
      {932, "\xE0\x40", 2, "Shift_JIS second lead range"},
      {932, "\xA0", 1, "half-width kana byte"},
      {932, "\xFD", 1, "above the lead ranges"},
      {936, "\x81\x40", 2, "GBK lead"},
      {949, "\xFE\xA1", 2, "UHC lead"},
      {950, "\x80", 1, "Big5: 0x80 is no lead"},
      {1252, "\xE9", 1, "single-byte page"},
      {12345, "A", -1, "unknown code page"},
  };
  for (const auto& c : cases) EXPECT_EQ(DxGetCharBytes(c.cp, c.bytes), c.want) << c.what;
  EXPECT_EQ(DxGetCharBytes(65001, nullptr), -1);
}

TEST_F(Text, FaceNamesResolveThroughPrivateInstalledAndAliasedFamilies) {
  struct Case {
    const char* face;
    const char* family;  // nullptr: unknown
  } cases[] = {
      {"MS Gothic", "IPAGothic"},
      {"ms  GOTHIC", "IPAGothic"},  // case and blanks do not matter
      {"ＭＳ ゴシック", "IPAGothic"},
      {"Meiryo", "IPAPGothic"},
      {"Yu Gothic UI", "IPAPGothic"},
      {"MS Mincho", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},
      {"Arial", "DejaVu Sans"},
      {"Segoe UI", "DejaVu Sans"},
      {"Times New Roman", "DejaVu Serif"},
      {"Malgun Gothic", "IPAGothic"},  // no Korean face on the test machines: a CJK face still draws it
      {"IPAGothic", "IPAGothic"},
      {"IPAゴシック", "IPAGothic"},  // installed families by their localised name
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},
      {"No Such Face", nullptr},
      {"", nullptr},
  };
  // Every name is asked for in two ways, through the public existence check and through the
  // resolver, so the two must agree on known and unknown names. The continue keeps the null family
  // of an unknown name from being compared.
  for (const auto& c : cases) {
    const auto f = FindFace(c.face, false);
    EXPECT_EQ(DxFontExists(c.face, -1), c.family ? 1 : 0) << c.face;
    if (!c.family) {
      EXPECT_FALSE(f) << c.face;
      continue;
    }
    ASSERT_TRUE(f) << c.face;
    EXPECT_EQ(f->family, c.family) << c.face;
  }
  EXPECT_EQ(DxFontExists(nullptr, -1), 0);

  const auto bold = FindFace("Arial", true);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->bold) << "a family with a bold file gives that file";
  // The path must differ too: a regular file merely reported as bold would pass the check on the
  // flag.
  EXPECT_NE(bold->path, FindFace("Arial", false)->path);
}

// Font listings put the names in the desktop's language first.
class TextOnAJapaneseDesktop : public Text {
 protected:
  // The locale is set before the platform starts, so that any font listing made from then on
  // already runs under it.
  void SetUp() override {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    Text::SetUp();
  }
  // The platform is shut down while the Japanese locale is still in force, and the variable is
  // removed afterwards so that it does not reach later tests in the same process.
  void TearDown() override {
    Text::TearDown();
    unsetenv("LC_ALL");
  }
};

TEST_F(TextOnAJapaneseDesktop, FacesKeepTheirEnglishFamilyNames) {
  for (const auto& [face, family] : {std::pair{"MS Gothic", "IPAGothic"}, std::pair{"IPAゴシック", "IPAGothic"},
                                     std::pair{"ＭＳ Ｐ明朝", "IPAPMincho"}}) {
    const auto f = FindFace(face, false);
    ASSERT_TRUE(f) << face;
    EXPECT_EQ(f->family, family) << face;
  }
}

TEST_F(Text, HandlesAreValidUntilDeletedAndBadArgumentsFail) {
  const int a = CreateFontToHandle("MS Gothic", 16, 5, 0, -1, 0, 0);
  // A null face and -1 for size and thickness ask for the default settings, so this must succeed
  // even though the literal values name no font. The type 35 is given explicitly.
  const int b = CreateFontToHandle(nullptr, -1, -1, 35, 7, 2, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(DxIsFontHandleValid(a), 1);
  EXPECT_EQ(DxFontUsesGlyphCache(b), 1);
  // Once deleted, the number must be refused by every kind of call tried here: validity, a second
  // deletion, drawing and measuring. Each reports failure instead of reaching a freed font.
  EXPECT_EQ(DxDeleteHandle(a), 0);
  EXPECT_EQ(DxIsFontHandleValid(a), 0);
  EXPECT_EQ(DxDeleteHandle(a), -1) << "a stale handle is refused";
  EXPECT_EQ(DxDrawStringWithFont(0, 0, "x", kWhite, a, 0, 0), -1);
  EXPECT_EQ(DxGetStringWidthWithFont("x", 1, a, 0), -1);

  // Made right after the deletion, so it can take the slot that a has just left. The handle must
  // still differ, otherwise an old copy of a would silently name the new font.
  const int c = CreateFontToHandle("MS Gothic", 16, 5, 0, -1, 0, 0);
  ASSERT_GT(c, 0);
  EXPECT_NE(c, a) << "the reused slot has a new generation";
  EXPECT_EQ(DxDeleteAllFonts(), 0);
  EXPECT_EQ(DxIsFontHandleValid(b), 0);
  EXPECT_EQ(DxIsFontHandleValid(c), 0);
  EXPECT_GT(DxGetStringWidth("abc", -1), 0) << "the default font survives deleting all fonts";

  for (int bad : {0, -1, 0x7FFFFFFF}) EXPECT_EQ(DxIsFontHandleValid(bad), 0) << bad;
  EXPECT_EQ(CreateFontToHandle("MS Gothic", 0, 5, 0, -1, 0, 0), -1) << "size 0";
  EXPECT_EQ(CreateFontToHandle("MS Gothic", 100000, 5, 0, -1, 0, 0), -1) << "huge size";
  EXPECT_EQ(CreateFontToHandle("MS Gothic", 16, 5, 7, -1, 0, 0), -1) << "unknown type";
  EXPECT_EQ(DxDrawStringWithFont(0, 0, nullptr, kWhite, b, 0, 0), -1);
  EXPECT_EQ(DxSetDefaultFontSize(0), -1);
  EXPECT_EQ(DxSetDefaultFontType(9), -1);
  EXPECT_EQ(DxChangeDefaultFont(nullptr, -1), -1);
}

TEST_F(Text, UnknownFaceFallsBackToADrawableFace) {
  const int f = CreateFontToHandle("No Such Face", 16, 5, 2, -1, 0, 0);
  ASSERT_GT(f, 0) << "a game's missing face still gives text, as on its own system";
  // Looks past the handle at the font itself, since a valid handle alone would not tell which face
  // was put in place of the unknown one.
  EXPECT_EQ(FontOf(f)->Family(), "IPAGothic");
  EXPECT_GT(DxGetStringWidthWithFont("あ", -1, f, 0), 0);
}

TEST_F(Text, DrawnStringAdvancesExactlyByItsReportedWidth) {
  const int font = CreateFontToHandle("Meiryo", 20, 5, 34, -1, 0, 0);
  ASSERT_GT(font, 0);
  // The samples mix proportional Latin, full-width kanji and half-width kana. "AVAV Wa" holds
  // letter pairs that kerning would pull together, so drawing character by character matches only
  // when each one advances by its own width alone.
  for (const char* s : {"Hello, world", "日本語のテキスト", "AVAV Wa", "ｱｲｳ漢字abc"}) {
    Clear();
    ASSERT_EQ(DxDrawStringWithFont(4, 10, s, kWhite, font, 0, 0), 0);
    const auto whole = Snapshot();
    // The same string one character at a time, each at the sum of the
    // widths before it, must give the very same pixels.
    Clear();
    int pen = 4;
    int sum = 0;
    for (const char* p = s; *p;) {
      const int n = DxGetCharBytes(65001, p);
      // Stops the test on a refused byte. A result of -1 would turn into a huge length for the
      // string below and move p backwards.
      ASSERT_GT(n, 0);
      const std::string ch(p, static_cast<size_t>(n));
      DxDrawStringWithFont(pen, 10, ch.c_str(), kWhite, font, 0, 0);
      const int w = DxGetStringWidthWithFont(ch.c_str(), n, font, 0);
      // The pen moves by the measured width, not by the ink, so a mismatch between measuring and
      // drawing shifts the later characters and changes the snapshot.
      pen += w;
      sum += w;
      p += n;
    }
    EXPECT_EQ(Snapshot(), whole) << s;
    EXPECT_EQ(DxGetStringWidthWithFont(s, -1, font, 0), sum) << s;
  }
  // Full-width blocks fill their em exactly: the ink spans the whole width.
  Clear();
  const char* blocks = "■■■";
  ASSERT_EQ(DxDrawStringWithFont(10, 10, blocks, kWhite, font, 0, 0), 0);
  const int width = DxGetStringWidthWithFont(blocks, -1, font, 0);
  // Three full-width characters at size 20 give 3 x 20 = 60. The ink must then start in columns 10
  // to 12 and end in columns 67 to 69, which leaves a few pixels for the face's own side margins.
  EXPECT_EQ(width, 60);
  const auto [first, last] = InkColumns();
  EXPECT_GE(first, 10);
  EXPECT_LT(last, 10 + width);
  EXPECT_GE(last, 10 + width - 3);
  EXPECT_LE(first, 12);
  // The square takes three bytes in UTF-8, so a limit of 3 covers one character. A limit of 4
  // reaches one byte into the second, which must add nothing.
  EXPECT_EQ(DxGetStringWidthWithFont(blocks, 3, font, 0), 20) << "only the first character's bytes";
  EXPECT_EQ(DxGetStringWidthWithFont(blocks, 4, font, 0), 20) << "a cut character is not counted";
}

TEST_F(Text, JapaneseDrawsWithTheAliasedGothicFace) {
  const char* s = "日本語";
  const int aliased = CreateFontToHandle("ＭＳ ゴシック", 24, 5, 2, 7, 0, 0);
  const int direct = CreateFontToHandle("IPAGothic", 24, 5, 2, 7, 0, 0);
  const int mincho = CreateFontToHandle("MS Mincho", 24, 5, 2, 7, 0, 0);
  ASSERT_GT(aliased, 0);
  ASSERT_GT(direct, 0);
  ASSERT_GT(mincho, 0);
  DxDrawStringWithFont(0, 0, s, kWhite, aliased, 0, 0);
  const auto a = Snapshot();
  // Guards the comparisons that follow, since two blank screens would also be equal. Column 40
  // lies in the second 24-pixel cell, so ink beyond it needs more than the first character.
  EXPECT_GT(InkColumns().second, 40) << "glyphs were drawn";
  Clear();
  DxDrawStringWithFont(0, 0, s, kWhite, direct, 0, 0);
  EXPECT_EQ(Snapshot(), a);
  Clear();
  DxDrawStringWithFont(0, 0, s, kWhite, mincho, 0, 0);
  EXPECT_NE(Snapshot(), a) << "Mincho is a different face";
  // Three characters at size 24 give 72.
  EXPECT_EQ(DxGetStringWidthWithFont(s, -1, aliased, 0), 72) << "full-width characters are one em each";
}

TEST_F(Text, CharactersALatinFaceLacksComeFromTheJapaneseFace) {
  const int latin = CreateFontToHandle("Arial", 20, 5, 2, -1, 0, 0);
  const int gothic = CreateFontToHandle("MS Gothic", 20, 5, 2, -1, 0, 0);
  ASSERT_GT(latin, 0);
  ASSERT_GT(gothic, 0);
  EXPECT_EQ(DxGetStringWidthWithFont("日本", -1, latin, 0), 40) << "kanji advance one em, not a missing-glyph box";
  // Together with the kanji check this shows that the face is chosen per character: switching the
  // whole font to the Japanese face would make these two widths equal.
  EXPECT_NE(DxGetStringWidthWithFont("abc", -1, latin, 0), DxGetStringWidthWithFont("abc", -1, gothic, 0))
      << "Latin letters stay in the Latin face";
  DxDrawStringWithFont(0, 0, "日", kWhite, latin, 0, 0);
  const auto fromLatin = InkColumns();
  Clear();
  DxDrawStringWithFont(0, 0, "日", kWhite, gothic, 0, 0);
  EXPECT_EQ(InkColumns(), fromLatin) << "the same glyph as the Japanese face draws";
}

// A font held outside the font table, as the debug window holds its own,
// outlives the text family's shut-down at the end of the program: it still
// draws, opens its fallback face in its own library, and closes its faces
// before that library goes. Under the sanitizers a face used after its
// library was closed is an error.
TEST_F(Text, AFontHeldPastTheShutDownOfTextStillDrawsAndClosesCleanly) {
  // Brings the text family up first, so that the hooks run below have something to shut down.
  ASSERT_GT(DxGetStringWidth("text taken up first", -1), 0);
  // Opened directly and owned by this pointer, so the font has no handle and deleting or clearing
  // the font table does not end it.
  std::unique_ptr<Font> held = Font::Open(FontSpec{"Arial", 20});
  ASSERT_TRUE(held);
  const int latin = held->Get(U'A').advance;
  RunShutdownHooks();
  // The letter must be one not asked for before the shut-down, or the glyph could come from the
  // font's cache without touching its face. The check relies on A and B having equal advances in
  // this face at size 20.
  EXPECT_EQ(held->Get(U'B').advance, latin) << "a new glyph after the shut-down";
  EXPECT_EQ(held->Get(U'日').advance, 20) << "from the fallback face, opened after the shut-down";
  // The font is closed here, after the shut-down and before text starts again, which is the order
  // under test.
  held.reset();
  EXPECT_GT(DxGetStringWidth("text again", -1), 0) << "text starts again afterwards";
}

TEST_F(Text, EdgedGlyphHasItsEdgeInTheEdgeColour) {
  const int edged = CreateFontToHandle("MS Gothic", 40, 5, 35, -1, 2, 0);
  // Type 34 gets the same edge size and edge colour as type 35, so the absence of red later shows
  // that the type decides whether an edge is drawn.
  const int plain = CreateFontToHandle("MS Gothic", 40, 5, 34, -1, 2, 0);
  ASSERT_GT(edged, 0);
  ASSERT_GT(plain, 0);
  // "■" is a solid square; find it in the plain drawing first.
  DxDrawStringWithFont(20, 20, "■", kWhite, plain, kRed, 0);
  int left = -1, right = -1, rowY = -1;
  for (int y = 0; y < 120 && rowY < 0; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (Pixel(x, y) == kWhite) {
        // Setting rowY also ends the outer loop through its condition, as the break leaves only
        // the inner one. Ten rows down is clear of the top edge of a 40-pixel square.
        rowY = y + 10;  // well inside the square
        break;
      }
    }
  }
  ASSERT_GE(rowY, 0);
  for (int x = 0; x < 320; ++x) {
    if (Pixel(x, rowY) == kWhite) {
      if (left < 0) left = x;
      right = x;
    }
  }
  for (int x = 0; x < 320; ++x) {
    EXPECT_NE(Pixel(x, rowY), kRed) << "a font without edge draws no edge, column " << x;
  }
  Clear();
  DxDrawStringWithFont(20, 20, "■", kWhite, edged, kRed, 0);
  // The columns measured in the plain drawing are reused here, so these checks also require that
  // the edge is added outward without shifting the fill. With the fill starting at left, column
  // left - 2 is red and left - 4 is black; left - 3 is not checked, which leaves a pixel for a
  // soft border.
  EXPECT_EQ(Pixel((left + right) / 2, rowY), kWhite) << "fill on top";
  EXPECT_EQ(Pixel(left - 2, rowY), kRed) << "edge left of the fill";
  EXPECT_EQ(Pixel(right + 2, rowY), kRed) << "edge right of the fill";
  EXPECT_EQ(Pixel(left - 4, rowY), 0u) << "the edge is two pixels wide";
  EXPECT_EQ(Pixel(right + 4, rowY), 0u);
  EXPECT_EQ(DxGetStringWidthWithFont("■", -1, edged, 0), DxGetStringWidthWithFont("■", -1, plain, 0))
      << "the edge does not change the advance";
}

TEST_F(Text, ScaledAndTurnedStringsMapEveryPixelThroughTheirPlacement) {
  const int font = CreateFontToHandle("MS Gothic", 16, 5, 35, -1, 1, 0);
  ASSERT_GT(font, 0);
  const char* s = "■文字";
  DxDrawStringWithFont(10, 10, s, kWhite, font, kRed, 0);
  const auto plain = Snapshot();
  // The bounds of the unscaled drawing are the reference from which the expected boxes below are
  // worked out. They are inclusive pixel positions, relative to a string drawn at (10, 10).
  const Box box = InkBox();
  ASSERT_LT(box.x0, box.x1);

  Clear();
  ASSERT_EQ(DxDrawStringScaledF(10, 10, 1.0, 1.0, s, kWhite, font, kRed, 0), 0);
  EXPECT_EQ(Snapshot(), plain) << "scale 1 with nearest sampling is the plain drawing";
  Clear();
  ASSERT_EQ(DxDrawStringRotated(10, 10, 1.0, 1.0, 0, 0, 0.0, kWhite, font, kRed, 0, s), 0);
  EXPECT_EQ(Snapshot(), plain) << "no turn is the plain drawing";

  Clear();
  DxDrawStringScaledF(10, 10, 2.0, 3.0, s, kWhite, font, kRed, 0);
  // Distances from the origin (10, 10) are scaled, and the far sides get the rest of the last
  // block. An ink column 25 is 15 from the origin, so it fills columns 10 + 30 = 40 and 41, hence
  // the + 1; a row fills three rows, hence the + 2.
  EXPECT_EQ(InkBox(), (Box{10 + 2 * (box.x0 - 10), 10 + 3 * (box.y0 - 10), 10 + 2 * (box.x1 - 10) + 1,
                           10 + 3 * (box.y1 - 10) + 2}))
      << "each pixel becomes a 2 x 3 block";

  // A quarter turn clockwise about the cell's top-left: string point (u, v)
  // lands on (x - v, y + u).
  Clear();
  DxDrawStringRotated(200, 10, 1.0, 1.0, 0, 0, M_PI / 2, kWhite, font, kRed, 0, s);
  // The turn swaps the axes and reverses the old vertical one, so the lowest row gives the
  // leftmost column. Row v covers v to v + 1, which lands on 200 - v - 1 to 200 - v; the - 1 picks
  // the pixel in that span. Row 0 thus becomes column 199.
  EXPECT_EQ(InkBox(), (Box{200 - 1 - (box.y1 - 10), 10 + (box.x0 - 10), 200 - 1 - (box.y0 - 10), 10 + (box.x1 - 10)}));
  // The centre argument is the string point that lands on (x, y).
  Clear();
  DxDrawStringRotated(50, 30, 1.0, 1.0, 8, 4, 0.0, kWhite, font, kRed, 0, s);
  // String point (8, 4) lands on (50, 30), so the string's origin is at (42, 26). Against the
  // plain drawing at (10, 10) that is a shift of 32 and 16.
  EXPECT_EQ(InkBox(), (Box{box.x0 + 32, box.y0 + 16, box.x1 + 32, box.y1 + 16}));

  DxSetDrawMode(1);
  Clear();
  DxDrawStringScaledF(10, 10, 1.5, 1.5, "■", kWhite, font, kRed, 0);
  bool between = false;
  // The low byte tells blending apart: the red edge and the black ground both have 0 there and the
  // white fill has 0xFF, so a value between them must come from mixing.
  for (uint32_t p : Snapshot()) between |= (p & 0xFF) != 0 && (p & 0xFF) != 0xFF;
  EXPECT_TRUE(between) << "bilinear sampling blends the scaled edge";
  // Back to nearest sampling, so that the remaining calls do not run under the changed mode.
  DxSetDrawMode(0);

  Clear();
  // Two outcomes are kept apart from here on. A valid string placed far outside, or stretched to
  // extreme sizes, is a success that may draw nothing, while a zero or NaN scale, a missing font
  // or a null string is an error. The huge coordinates also exercise the conversion from floating
  // point and the integer sums near the limits of int.
  EXPECT_EQ(DxDrawStringScaledF(1e30f, -1e30f, 1e100, 1e100, s, kWhite, font, 0, 0), 0) << "far off: nothing drawn";
  EXPECT_EQ(DxDrawStringRotated(-100000, 5, 1e-9, 1e9, 0, 0, 1.0, kWhite, font, 0, 0, s), 0);
  EXPECT_EQ(DxDrawStringWithFont(0x7FFFFFF0, -0x7FFFFFF0, s, kWhite, font, 0, 0), 0);
  EXPECT_EQ(DxDrawStringScaledF(0, 0, 0.0, 1.0, s, kWhite, font, 0, 0), -1) << "a zero scale";
  EXPECT_EQ(DxDrawStringScaledF(0, 0, NAN, 1.0, s, kWhite, font, 0, 0), -1);
  EXPECT_EQ(DxDrawStringRotated(0, 0, 1, 1, 0, 0, 0.5, kWhite, 0, 0, 0, s), -1) << "no font";
  EXPECT_EQ(DxDrawStringScaledF(0, 0, 1, 1, nullptr, kWhite, font, 0, 0), -1);
}

TEST_F(Text, PlainTypesAreMonochromeAndAntialiasedTypesAreNot) {
  struct Case {
    int type;
    bool gray;
  } cases[] = {{0, false}, {1, false}, {2, true}, {34, true}};
  for (const auto& c : cases) {
    Clear();
    const int f = CreateFontToHandle("MS Gothic", 18, 5, c.type, -1, 0, 0);
    ASSERT_GT(f, 0);
    DxDrawStringWithFont(0, 0, "あいうえお abc", kWhite, f, 0, 0);
    bool gray = false, white = false;
    const std::vector<uint32_t> pixels = Snapshot();
    for (uint32_t p : pixels) {
      const uint32_t v = p & 0xFF;
      // White text on black leaves the glyph's coverage in each colour channel, so one byte is
      // enough. A value other than 0 and 255 means partial coverage, which the monochrome types
      // must not produce.
      gray |= v != 0 && v != 255;
      white |= v == 255;
    }
    // Without this check a blank screen would pass as monochrome.
    EXPECT_TRUE(white) << c.type;
    EXPECT_EQ(gray, c.gray) << c.type;
  }
}

TEST_F(Text, TextColourFollowsBrightnessAndBlendMode) {
  const int f = CreateFontToHandle("MS Gothic", 40, 5, 0, -1, 0, 0);
  ASSERT_GT(f, 0);
  // Draws one solid square under the case's settings and returns a pixel well inside it. The grey
  // ground is laid before the blend mode and brightness are set, so they affect the text alone,
  // and both are reset afterwards so that the next case starts from the same ground.
  auto centre = [&](const auto& c) {
    DxDrawBox(0, 0, 320, 120, 0x404040, 1);
    DxSetDrawBlendMode(c.mode, c.param);
    DxSetDrawBright(c.r, c.g, c.b);
    DxDrawStringWithFont(0, 0, "■", c.col, f, 0, 0);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    return Pixel(20, 20);
  };
  // Each wanted colour is worked out per channel over the ground 0x40 = 64. Alpha 128 gives 255 x
  // 128 / 255 + 64 x 127 / 255, about 160 = 0xA0. Add gives 0x40 + 0x20 = 0x60, subtract 0x40 -
  // 0x10 = 0x30, and multiply 64 x 128 / 255, about 32 = 0x20. A brightness of 128 turns 0xFF into
  // 0x80.
  struct Case {
    int mode, param, r, g, b;
    unsigned col;
    uint32_t want;
    const char* what;
  } cases[] = {
      {0, 255, 255, 255, 255, 0x80C0FF, 0x80C0FF, "plain"},
      {0, 0, 255, 255, 255, 0x80C0FF, 0x80C0FF, "mode 0 ignores the parameter"},
      {0, 255, 128, 255, 0, 0xFFFFFF, 0x80FF00, "brightness multiplies the colour"},
      {1, 128, 255, 255, 255, 0xFFFFFF, 0xA0A0A0, "alpha: half of white over grey"},
      {2, 255, 255, 255, 255, 0x202020, 0x606060, "add"},
      {3, 255, 255, 255, 255, 0x101010, 0x303030, "subtract"},
      {4, 255, 255, 255, 255, 0x808080, 0x202020, "multiply"},
  };
  for (const auto& c : cases) {
    const uint32_t got = centre(c);
    // Channels are compared one by one with a tolerance of 1, so that rounding up or down in the
    // blend both pass. Comparing the packed value would turn a difference of 1 in red into 65536.
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.want >> shift) & 0xFF), 1) << c.what;
    }
  }
  // Multiply leaves the uncovered part of the cell alone.
  DxDrawBox(0, 0, 320, 120, 0x404040, 1);
  DxSetDrawBlendMode(4, 255);
  DxDrawStringWithFont(0, 0, "■", 0x808080, f, 0, 0);
  DxSetDrawBlendMode(0, 255);
  EXPECT_EQ(Pixel(200, 100), 0x404040u);
}

TEST_F(Text, DefaultFontFollowsItsSettings) {
  const int w16 = DxGetStringWidth("日本語abc", -1);
  ASSERT_GT(w16, 0);
  // Made while the defaults are still untouched; after the size change below, the same arguments
  // would give a different font.
  const int same = CreateFontToHandle(nullptr, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ(DxGetStringWidthWithFont("日本語abc", -1, same, 0), w16) << "-1 arguments take the default settings";
  ASSERT_EQ(DxSetDefaultFontSize(32), 0);
  // Compares with one and a half times the old width instead of an exact number, so the check does
  // not depend on how the Latin letters round at either size.
  EXPECT_GT(DxGetStringWidth("日本語abc", -1), w16 * 3 / 2);
  // Three bytes are the first kanji alone, which advances one em, 32 at the new size.
  EXPECT_EQ(DxGetStringWidth("日本語abc", 3), 32) << "the byte count limits the text";
  ASSERT_EQ(DxChangeDefaultFont("Arial", -1), 0);
  DxSetDefaultFontType(2);
  DxSetDefaultFontThickness(5);
  // Four narrow letters show the difference best: a proportional face gives them little room,
  // while a monospaced one gives them a full column each.
  const int latin = DxGetStringWidth("iiii", -1);
  ASSERT_EQ(DxChangeDefaultFont("MS Gothic", -1), 0);
  EXPECT_NE(DxGetStringWidth("iiii", -1), latin) << "a monospaced face measures differently";
  ASSERT_EQ(DxDrawString(0, 0, "Status 100%", kWhite), 0);
  EXPECT_GT(InkColumns().second, 0);
  Clear();
  // The plain call draws its percent sign as written, while the format call needs it doubled. Both
  // therefore put "Status 100%" on the screen, and the pixels must match.
  ASSERT_EQ(DxDrawFormatString(0, 0, kWhite, "%s %d%%", "Status", 100), 0);
  const auto formatted = Snapshot();
  Clear();
  DxDrawString(0, 0, "Status 100%", kWhite);
  EXPECT_EQ(Snapshot(), formatted);
}

TEST_F(Text, BoldThicknessWidensStrokes) {
  const int thin = CreateFontToHandle("MS Gothic", 24, 5, 2, -1, 0, 0);
  const int bold = CreateFontToHandle("MS Gothic", 24, 8, 2, -1, 0, 0);
  // Adds up the brightness of all pixels, so wider strokes count even where the outline of the
  // character stays the same. The screen is cleared first, otherwise the second sum would include
  // the first drawing.
  auto inkSum = [&](int f) {
    Clear();
    DxDrawStringWithFont(0, 0, "一二三", kWhite, f, 0, 0);
    long sum = 0;
    for (uint32_t p : Snapshot()) sum += p & 0xFF;
    return sum;
  };
  // The bold sum must exceed the thin one by more than a tenth, so small differences in
  // antialiasing are not enough to pass.
  EXPECT_GT(inkSum(bold), inkSum(thin) * 11 / 10) << "a face without a bold file is thickened";
}

// A copy of an installed font renamed in its name table, so that only the
// private registration can find it.
std::filesystem::path RenamedFontCopy(const std::filesystem::path& dir) {
  std::ifstream in("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Replaces in place and goes on searching behind the inserted text. Callers must pass two
  // strings of equal length: a font file finds its tables by byte offsets, and a longer or shorter
  // name would move everything after it.
  auto replaceAll = [&bytes](const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
      bytes.replace(at, from.size(), to);
    }
  };
  // Name tables hold their Unicode names as UTF-16 with the high byte first, so a search for the
  // plain ASCII bytes alone would miss those entries.
  auto utf16be = [](const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
      out += static_cast<char>(c >> 8);
      out += static_cast<char>(c & 0xFF);
    }
    return out;
  };
  replaceAll("IPAGothic", "NarvTestA");
  replaceAll(utf16be(u"IPAGothic"), utf16be(u"NarvTestA"));
  // Four characters replace four, which keeps the file's layout. The localised name "IPAゴシック"
  // thereby becomes "IPAテスト体", the name that the test looks up.
  replaceAll(utf16be(u"ゴシック"), utf16be(u"テスト体"));
  const auto path = dir / "game font.ttf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(Text, PrivateFontsAreFoundByEveryFamilyNameUntilRemoved) {
  if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")) GTEST_SKIP();
  narv::test::TempDir dir;
  const auto file = RenamedFontCopy(dir.Path());
  // The current folder belongs to the whole process run, so the old one is kept and restored after
  // each use of a relative name.
  const std::string before = SvcGetCurrentDirectory();
  ASSERT_TRUE(SvcSetCurrentDirectory(dir.Str().c_str()));

  EXPECT_EQ(DxFontExists("NarvTestA", 7), 0);
  EXPECT_FALSE(SvcAddPrivateFont("missing.ttf"));
  std::ofstream("not a font.ttf") << "plain text";
  EXPECT_FALSE(SvcAddPrivateFont("not a font.ttf"));
  EXPECT_FALSE(SvcAddPrivateFont(nullptr));
  // Succeeds after three refusals: a missing file, a file that is no font and a null name. None of
  // them may leave anything behind that blocks this registration.
  ASSERT_TRUE(SvcAddPrivateFont("GAME Font.TTF")) << "registered by a name relative to the current folder, any case";
  EXPECT_TRUE(SvcAddPrivateFont("game font.ttf")) << "the same file again is no error";
  // Leaving the folder before the font is used shows that the registration remembers where the
  // file is: the path checked further down is the full one, although the name given was relative.
  ASSERT_TRUE(SvcSetCurrentDirectory(before.c_str()));
  EXPECT_EQ(OpenGameFontFiles(), 0) << "registration keeps the names, not the file";

  EXPECT_EQ(DxFontExists("NarvTestA", 7), 1);
  EXPECT_EQ(DxFontExists("narvtest a", -1), 1);
  EXPECT_EQ(DxFontExists("IPAテスト体", -1), 1) << "the localised family name from the name table";
  EXPECT_EQ(OpenGameFontFiles(), 0) << "asking for a face by name opens nothing";
  const int f = CreateFontToHandle("NarvTestA", 20, 5, 2, 7, 0, 0);
  ASSERT_GT(f, 0);
  EXPECT_EQ(std::filesystem::path(FontOf(f)->FilePath()), std::filesystem::canonical(file));
  EXPECT_EQ(OpenGameFontFiles(), 1) << "the first font of the face opens its file";
  // A second size and type of the same face. The count of open files stays at 1, so fonts of one
  // face share the file and do not each open their own.
  const int g = CreateFontToHandle("NarvTestA", 12, 5, 0, 7, 0, 0);
  ASSERT_GT(g, 0);
  EXPECT_EQ(OpenGameFontFiles(), 1) << "fonts of one file share it";
  EXPECT_EQ(DxDrawStringWithFont(0, 0, "あ", kWhite, g, 0, 0), 0);
  EXPECT_GT(InkColumns().second, 0);
  Clear();
  // With g gone, f is the one font left on the file, which the last check of this test depends on.
  EXPECT_EQ(DxDeleteHandle(g), 0);

  ASSERT_TRUE(SvcSetCurrentDirectory(dir.Str().c_str()));
  EXPECT_TRUE(SvcRemovePrivateFont("game font.ttf"));
  // The file was registered twice above, yet one removal was enough. Registrations are not
  // counted.
  EXPECT_FALSE(SvcRemovePrivateFont("game font.ttf")) << "already removed";
  ASSERT_TRUE(SvcSetCurrentDirectory(before.c_str()));
  EXPECT_EQ(DxFontExists("NarvTestA", 7), 0);
  EXPECT_EQ(DxDrawStringWithFont(0, 0, "あ", kWhite, f, 0, 0), 0) << "a live handle keeps its face";
  EXPECT_GT(InkColumns().second, 0);
  EXPECT_EQ(DxDeleteHandle(f), 0);
  // The file closes with the handle here because its registration is already gone. While a file is
  // still registered, deleting its last font leaves it open, as later tests check.
  EXPECT_EQ(OpenGameFontFiles(), 0) << "the last font of the file closes it";
}

// Files served by a test provider, of any size, whose bytes are made as
// they are read and counted.
struct CountedFiles {
  struct File {
    std::string head;  // the first bytes; zeros after them
    int64_t size = 0;
    bool inArchive = false;
  };
  std::map<std::string, File> files;
  int64_t bytesRead = 0;
  int opens = 0;
  std::vector<std::pair<int64_t, int64_t>> peeks;  // (bytes asked, size answered)

  // The provider's functions are plain pointers with no argument for context, so they all reach
  // their files and counters through this one shared object.
  static CountedFiles& Served() {
    static CountedFiles served;
    return served;
  }
  struct Open {
    // Points into the files map, so replacing the entry's content changes what an open handle
    // reads, and erasing the entry would leave the handle dangling.
    const File* file;
    int64_t pos;
  };
  static uintptr_t OpenFile(const char* path, int64_t* size) {
    // Files are found by their last path component, so it does not matter into which folder the
    // caller resolved the name.
    auto it = Served().files.find(std::filesystem::path(path).filename().string());
    if (it == Served().files.end()) return 0;
    ++Served().opens;
    *size = it->second.size;
    return reinterpret_cast<uintptr_t>(new Open{&it->second, 0});
  }
  static int64_t Read(void* buf, int64_t n, uintptr_t s) {
    auto* o = reinterpret_cast<Open*>(s);
    // Seek accepts any position, so the rest can be negative: at position 120 of a 100-byte file
    // it is -20. The outer max turns that into a read of nothing.
    const int64_t take = std::max<int64_t>(0, std::min(n, o->file->size - o->pos));
    auto* out = static_cast<char*>(buf);
    for (int64_t i = 0; i < take; ++i) {
      const auto at = static_cast<size_t>(o->pos + i);
      out[i] = at < o->file->head.size() ? o->file->head[at] : '\0';
    }
    o->pos += take;
    Served().bytesRead += take;
    return take;
  }
  static int Seek(uintptr_t s, int64_t pos) {
    reinterpret_cast<Open*>(s)->pos = pos;
    return 0;
  }
  static int Close(uintptr_t s) {
    delete reinterpret_cast<Open*>(s);
    return 0;
  }
  // Answers the size, the archive flag and the first n bytes without leaving a file open. A return
  // of -1 means that no such file is served; an n of 0 asks for the size and flag alone and
  // returns 0.
  static int64_t Peek(const char* path, void* head, int64_t n, int64_t* size, int* inArchive) {
    auto it = Served().files.find(std::filesystem::path(path).filename().string());
    if (it == Served().files.end()) return -1;
    *size = it->second.size;
    *inArchive = it->second.inArchive ? 1 : 0;
    Served().peeks.emplace_back(n, *size);
    const uintptr_t s = OpenFile(path, size);
    // The look borrows OpenFile, which counts an open, so that one is taken back: tests count real
    // opens only. The bytes read still go into bytesRead.
    --Served().opens;
    const int64_t got = Read(head, n, s);
    Close(s);
    return got;
  }
};
constexpr DxStreamProvider kCounted = {&CountedFiles::OpenFile, &CountedFiles::Read, &CountedFiles::Close,
                                       &CountedFiles::Seek, &CountedFiles::Peek};
// The same files without the last function, so a caller has to open a file to see its first bytes.
constexpr DxStreamProvider kCountedWithoutPeek = {&CountedFiles::OpenFile, &CountedFiles::Read,
                                                  &CountedFiles::Close, &CountedFiles::Seek, nullptr};

class ServedFonts : public Text {
 protected:
  // The provider is removed before its files are dropped, so no new open can look into the emptied
  // map. Assigning a fresh object clears the counters as well, since the shared one lives through
  // all tests.
  void TearDown() override {
    DxSetStreamProvider(nullptr);
    CountedFiles::Served() = CountedFiles{};
    Text::TearDown();
  }
};

// A file named as a font that is none costs the look at its first bytes,
// however large it is, through a provider that can look at them alone and
// through one that must open the file.
TEST_F(ServedFonts, AFileThatIsNoFontIsNeverReadBeyondItsFirstBytes) {
  auto& served = CountedFiles::Served();
  // The 64-bit operand matters: 3 shifted by 30 is 3221225472, which does not fit in a 32-bit int.
  served.files["big.ttf"] = {"", int64_t{3} << 30};
  served.files["text.ttc"] = {"plain text, not a font", int64_t{1} << 30};
  served.files["empty.ttf"] = {"", 0};
  served.files["short.ttf"] = {"tt", 2};
  for (const DxStreamProvider* provider : {&kCounted, &kCountedWithoutPeek}) {
    DxSetStreamProvider(provider);
    for (const char* name : {"big.ttf", "text.ttc", "empty.ttf", "short.ttf"}) {
      // Reset for each name, so the bound of 16 bytes applies to a single file and not to the sum
      // over the list.
      served.bytesRead = 0;
      EXPECT_FALSE(SvcAddPrivateFont(name)) << name;
      EXPECT_LE(served.bytesRead, 16) << name << (provider->peek ? "" : " (a provider without a look)");
    }
  }
}

// Only files that begin as a TrueType or OpenType font or a collection are
// opened for FreeType to read.
TEST_F(ServedFonts, OnlyTheHeadsOfFontsAndCollectionsAreOpened) {
  auto& served = CountedFiles::Served();
  // The heads with zero bytes are built with an explicit length, because a string made from the
  // literal alone would end at the first zero. "OTT" followed by the served zeros checks that all
  // four bytes must match.
  const struct {
    std::string head;
    int opens;
  } cases[] = {
      {std::string("\x00\x01\x00\x00", 4), 1}, {std::string("\x00\x02\x00\x00", 4), 1},
      {"true", 1}, {"OTTO", 1}, {"ttcf", 1},
      {"wOFF", 0}, {"typ1", 0}, {std::string(4, '\0'), 0}, {"<?xml", 0}, {"OTT", 0},
  };
  DxSetStreamProvider(&kCounted);
  for (const auto& c : cases) {
    served.files["f.ttf"] = {c.head, 4096};
    served.opens = 0;
    // The registration fails for each case, since only the head looks like a font. The count of
    // opens is what separates a file refused by its head from one handed on to be parsed.
    EXPECT_FALSE(SvcAddPrivateFont("f.ttf")) << c.head << ": zeros after the head";
    EXPECT_EQ(served.opens, c.opens) << c.head;
  }
}

// An archive's file is decoded whole to be read; one larger than any font
// is refused by its size before it is opened, and a smaller one is opened.
TEST_F(ServedFonts, AnArchivedFontLargerThanAnyFontIsRefusedBeforeItIsOpened) {
  auto& served = CountedFiles::Served();
  const std::string sfnt("\x00\x01\x00\x00", 4);
  // The three files have the same valid head and differ in size and origin. One byte over the
  // bound in an archive is refused, the same size as a loose file is not, and exactly the bound in
  // an archive is still taken.
  served.files["huge.ttf"] = {sfnt, kMaxArchivedFontBytes + 1, true};
  served.files["loose huge.ttf"] = {sfnt, kMaxArchivedFontBytes + 1, false};
  served.files["bound.ttf"] = {sfnt, kMaxArchivedFontBytes, true};
  DxSetStreamProvider(&kCounted);
  EXPECT_FALSE(SvcAddPrivateFont("huge.ttf"));
  EXPECT_EQ(served.opens, 0);
  // Checked while huge.ttf is the one file asked for so far, so the list must hold a single look.
  // It asked for 0 bytes, which means that the size was judged before any content was fetched.
  EXPECT_EQ(served.peeks, (std::vector<std::pair<int64_t, int64_t>>{{0, kMaxArchivedFontBytes + 1}}))
      << "only its size was asked for";
  for (const char* name : {"loose huge.ttf", "bound.ttf"}) {
    served.opens = 0;
    served.bytesRead = 0;
    EXPECT_FALSE(SvcAddPrivateFont(name)) << name << ": an sfnt head over zeros is no font";
    EXPECT_EQ(served.opens, 1) << name << ": a loose file has no bound, and the bound itself is taken";
    // The file claims its full size, so a bound of 1 MiB on the bytes read shows that a failed
    // parse does not run through the zeros.
    EXPECT_LT(served.bytesRead, 1 << 20) << name << ": what the drivers look at, not the file";
    EXPECT_EQ(OpenGameFontFiles(), 0) << name << ": a file that is no font is not kept, packed or loose";
  }
}

// A game font's file is opened once for the run, loose or held by an
// archive (a packed one from its registration on, when it was decoded;
// a loose one from its first text): deleting every font handle, as the
// message texts do after a face that cannot be made, a live load or the
// title, and making the fonts again opens nothing more, and nor does a
// face that nothing provides, however often it is asked for.
TEST_F(ServedFonts, AGameFontsFileIsOpenedOnceForTheRunLooseOrPacked) {
  const std::string dejavu = narv::test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  auto& served = CountedFiles::Served();
  DxSetStreamProvider(&kCounted);
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "loose");
    // Replaces the entry of the loose round under the same name, which is possible because that
    // round ends with the font removed and its file closed.
    served.files["game.ttf"] = {dejavu, static_cast<int64_t>(dejavu.size()), packed};
    served.opens = 0;
    ASSERT_TRUE(SvcAddPrivateFont("game.ttf"));
    EXPECT_EQ(served.opens, 1);
    // A loose file is closed again once its names are read, so 0 are open; a packed one stays open
    // after its single decoding.
    EXPECT_EQ(OpenGameFontFiles(), packed ? 1 : 0) << "a packed font keeps what it decoded";
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      const int a = CreateFontToHandle("DejaVu Sans", 20, 5, 2, 7, 0, 0);
      const int b = CreateFontToHandle("DejaVu Sans", 12, 5, 0, 7, 0, 0);
      ASSERT_GT(a, 0);
      ASSERT_GT(b, 0);
      // Both sides are expected to be valid handles. The unknown face is asked for in every round,
      // so a lookup that searched the game's files again would raise the count of opens checked
      // below.
      EXPECT_EQ(CreateFontToHandle("Nowhere Sans", 20, 5, 2, 7, 0, 0) > 0,
                CreateFontToHandle("DejaVu Sans", 20, 5, 2, 7, 0, 0) > 0)
          << "an unknown face falls back, as every other one";
      Clear();
      EXPECT_EQ(DxDrawStringWithFont(0, 0, "Hg", kWhite, a, 0, 0), 0);
      EXPECT_GT(InkColumns().second, 0);
      EXPECT_EQ(DxDeleteAllFonts(), 0);
      EXPECT_EQ(DxIsFontHandleValid(a), 0);
      // For a loose file the registration was the first open and the first text the second, giving
      // 2; a packed file stays at 1. The number is the same in all four rounds, so later rounds
      // must add nothing.
      EXPECT_EQ(served.opens, packed ? 1 : 2) << "the first text opens a loose file, and nothing opens it again";
      // All handles have just been deleted, so it is the registration and not a font that keeps
      // the file open.
      EXPECT_EQ(OpenGameFontFiles(), 1);
    }
    const int64_t before = served.bytesRead;
    const int c = CreateFontToHandle("DejaVu Sans", 20, 5, 2, 7, 0, 0);
    Clear();
    EXPECT_EQ(DxDrawStringWithFont(0, 0, "Hg", kWhite, c, 0, 0), 0);
    EXPECT_GT(InkColumns().second, 0);
    EXPECT_EQ(served.bytesRead, before) << "a font made again after the deletion reads nothing: it was kept";
    // Removal ends the registration while c still uses the file. The count therefore drops to 0
    // only when c is deleted, and the next pass starts with nothing open.
    EXPECT_TRUE(SvcRemovePrivateFont("game.ttf"));
    EXPECT_EQ(OpenGameFontFiles(), 1) << "the live font keeps reading its file";
    EXPECT_EQ(DxDeleteHandle(c), 0);
    EXPECT_EQ(OpenGameFontFiles(), 0) << "which goes with it";
  }
}

// A packed font's decoded bytes are kept while a face holds them, and of
// fonts no face holds only within a small budget: a game that packs three
// fonts each larger than the budget and draws in one holds that one's file
// alone, the others opened (decoded) again at their first text; three that
// fit in it together stay, and none is opened again for its first text.
TEST_F(ServedFonts, PackedFontsNoFaceHoldsAreKeptWithinASmallBudget) {
  const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
  const char* const kNames[] = {"sans.ttf", "serif.ttf", "mono.ttf"};
  const char* const kPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  auto& served = CountedFiles::Served();
  DxSetStreamProvider(&kCounted);
  // Each font's own bytes, then zeros up to the size its archive gives.
  for (const int64_t size : {kKeptIdlePackedFontBytes + 1, kKeptIdlePackedFontBytes / 4}) {
    const bool overBudget = size > kKeptIdlePackedFontBytes;
    SCOPED_TRACE(overBudget ? "each larger than the budget" : "all three within it");
    for (int i = 0; i < 3; ++i) {
      const std::string bytes = narv::test::ReadFile(kPaths[i]);
      ASSERT_FALSE(bytes.empty()) << kPaths[i];
      served.files[kNames[i]] = {bytes, size, true};
    }
    served.opens = 0;
    for (const char* name : kNames) ASSERT_TRUE(SvcAddPrivateFont(name)) << name;
    EXPECT_EQ(served.opens, 3);
    // Registration opens each file to read its names, so 3 opens are counted either way. What
    // differs is how many files are still held afterwards.
    EXPECT_EQ(OpenGameFontFiles(), overBudget ? 0 : 3) << "after the registration";

    // This handle stays alive through the loop below, so its file counts as in use and not against
    // the budget for idle ones.
    const int serif = CreateFontToHandle(kFaces[1], 20, 5, 2, 7, 0, 0);
    ASSERT_GT(serif, 0);
    Clear();
    EXPECT_EQ(DxDrawStringWithFont(0, 0, "Hg", kWhite, serif, 0, 0), 0);
    EXPECT_GT(InkColumns().second, 0);
    EXPECT_EQ(OpenGameFontFiles(), overBudget ? 1 : 3) << "the font drawn in";
    // Over the budget the file was dropped after registration and has to be opened once more: 3 +
    // 1 = 4. Within it the kept bytes serve the first text.
    EXPECT_EQ(served.opens, overBudget ? 4 : 3);

    for (const int face : {0, 2}) {
      const int f = CreateFontToHandle(kFaces[face], 20, 5, 2, 7, 0, 0);
      ASSERT_GT(f, 0) << kFaces[face];
      Clear();
      EXPECT_EQ(DxDrawStringWithFont(0, 0, "Hg", kWhite, f, 0, 0), 0) << kFaces[face];
      EXPECT_GT(InkColumns().second, 0) << kFaces[face] << ": drawn from its file, opened again or kept";
      EXPECT_EQ(DxDeleteHandle(f), 0);
    }
    // The other two faces cost one further open each when over the budget: 4 + 2 = 6. Their
    // handles are deleted inside the loop, so just the file of serif is left open.
    EXPECT_EQ(served.opens, overBudget ? 6 : 3);
    EXPECT_EQ(OpenGameFontFiles(), overBudget ? 1 : 3) << "a font deleted lets its file go beyond the budget";
    EXPECT_EQ(DxDeleteHandle(serif), 0);
    // Deleting the last handle turns serif into an idle file as well, and the budget then decides:
    // dropped when too large, kept beside the others when all fit.
    EXPECT_EQ(OpenGameFontFiles(), overBudget ? 0 : 3);
    for (const char* name : kNames) EXPECT_TRUE(SvcRemovePrivateFont(name)) << name;
    EXPECT_EQ(OpenGameFontFiles(), 0);
  }
}

// Another program cuts a font file short while its faces are in use: the
// reads through the file come back short and the glyphs fail or come from
// the face that stands in, and nothing faults.
TEST_F(Text, AFontFileCutShortWhileItIsUsedFailsItsGlyphsCleanly) {
  if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")) GTEST_SKIP();
  narv::test::TempDir dir;
  const auto file = RenamedFontCopy(dir.Path());
  ASSERT_TRUE(SvcAddPrivateFont(file.c_str()));
  const int f = CreateFontToHandle("NarvTestA", 24, 5, 2, 7, 0, 0);
  ASSERT_GT(f, 0);
  ASSERT_EQ(DxDrawStringWithFont(0, 0, "あ", kWhite, f, 0, 0), 0);
  ASSERT_GT(InkColumns().second, 0);
  // The file shrinks step by step while the font f stays open on it: first part of the glyph data
  // is lost, then nearly everything, then the last byte.
  for (const uintmax_t keep : {uintmax_t{200000}, uintmax_t{4096}, uintmax_t{0}}) {
    std::filesystem::resize_file(file, keep);
    Clear();
    // Characters not drawn before, so their outlines are read now.
    DxDrawStringWithFont(0, 0, keep ? "一二三亜唖娃阿" : "哀愛挨姶逢葵", kWhite, f, 0, 0);
    DxGetStringWidthWithFont("茜穐悪握渥旭葦芦", static_cast<int>(std::strlen("茜穐悪握渥旭葦芦")), f, 0);
    // Makes another font of the damaged face at a size not used yet. It may be refused, so drawing
    // and deletion depend on a valid handle.
    const int again = CreateFontToHandle("NarvTestA", 30, 5, 2, 7, 0, 0);
    if (again > 0) DxDrawStringWithFont(0, 40, "鯵梓圧斡扱", kWhite, again, 0, 0);
    if (again > 0) DxDeleteHandle(again);
  }
  EXPECT_EQ(DxDeleteHandle(f), 0);
  EXPECT_EQ(OpenGameFontFiles(), 1) << "the file stays open for the run";
  EXPECT_TRUE(SvcRemovePrivateFont(file.c_str()));
  EXPECT_EQ(OpenGameFontFiles(), 0) << "and goes with its font";
}

// A font file deleted while its fonts are in use: the file stays open for
// the run, so the fonts deleted and made again, and glyphs never drawn
// before, still come from it.
TEST_F(Text, AFontFileDeletedWhileItIsUsedStillServesItsFonts) {
  if (!std::filesystem::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")) GTEST_SKIP();
  narv::test::TempDir dir;
  const auto file = RenamedFontCopy(dir.Path());
  // Taken while the file exists, because canonical fails for a path that is gone.
  const std::string path = std::filesystem::canonical(file).string();
  ASSERT_TRUE(SvcAddPrivateFont(file.c_str()));
  const int f = CreateFontToHandle("NarvTestA", 24, 5, 2, 7, 0, 0);
  ASSERT_GT(f, 0);
  ASSERT_EQ(DxDrawStringWithFont(0, 0, "あ", kWhite, f, 0, 0), 0);
  // The text drawn above has opened the file. On Linux, removing it now takes away its name, while
  // the open file keeps its data readable.
  std::filesystem::remove(file);
  // With no font left, the open file is held by the registration alone, and the fonts made next
  // must get their data from it.
  EXPECT_EQ(DxDeleteAllFonts(), 0);
  for (const int size : {24, 30}) {
    const int again = CreateFontToHandle("NarvTestA", size, 5, 2, 7, 0, 0);
    ASSERT_GT(again, 0) << size;
    EXPECT_EQ(FontOf(again)->FilePath(), path) << size;
    Clear();
    EXPECT_EQ(DxDrawStringWithFont(0, 0, "鯵梓圧", kWhite, again, 0, 0), 0);
    EXPECT_GT(InkColumns().second, 0) << size << ": drawn from the deleted file";
  }
  EXPECT_EQ(DxDeleteAllFonts(), 0);
  EXPECT_TRUE(SvcRemovePrivateFont(file.c_str()));
  EXPECT_EQ(OpenGameFontFiles(), 0);
}

TEST(GlyphCacheLru, EvictsTheLeastRecentlyUsedGlyph) {
  GlyphCache cache;
  // The last argument is the most glyphs the cache may hold, so these three fill it without
  // pushing any out.
  for (char32_t c : {U'a', U'b', U'c'}) cache.Insert(c, std::make_unique<Glyph>(), 3);
  // Finding a glyph counts as using it. Without this call 'a' would be the oldest and would be the
  // one to go.
  ASSERT_NE(cache.Find(U'a'), nullptr);  // 'b' is now the oldest
  cache.Insert(U'd', std::make_unique<Glyph>(), 3);
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(cache.Find(U'b'), nullptr);
  EXPECT_NE(cache.Find(U'a'), nullptr);
  EXPECT_NE(cache.Find(U'c'), nullptr);
  EXPECT_NE(cache.Find(U'd'), nullptr);
}

TEST(Dilation, GrowsCoverageByARoundDisc) {
  Coverage dot;
  dot.Allocate(1, 1);
  dot.Row(0)[0] = 200;
  dot.left = 5;
  dot.top = 7;
  // A radius of 2 adds two pixels on each side, so the 1 x 1 dot becomes 1 + 2 x 2 = 5 in both
  // directions. The left side moves from 5 to 3, while top is measured upward and so grows from 7
  // to 9.
  Coverage out;
  DilateCoverage(dot, 2, &out);
  ASSERT_EQ(out.w, 5);
  ASSERT_EQ(out.h, 5);
  EXPECT_EQ(out.left, 3);
  EXPECT_EQ(out.top, 9);
  // The disc takes in the offset (2, 1), about 2.24 from the centre, and leaves out the corner (2,
  // 2) at about 2.83. Covered pixels keep the dot's value of 200, neither faded towards the rim
  // nor raised to full coverage.
  const char* want[] = {".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(out.Row(y)[x], want[y][x] == 'X' ? 200 : 0) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace narv::platform
