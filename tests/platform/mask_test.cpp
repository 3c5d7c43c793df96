/*
 * Checks the mask layer, which decides per pixel whether a draw reaches the target, by drawing and
 * reading the pixels back. A mask written as rows of text becomes a PNG, is loaded to a handle and
 * is drawn into the layer, and later draws obey the layer while the switch is on. The tests
 * compare the result with a backdrop of known pixels, or with the same draw made unmasked. Layer,
 * switch, draw target, blend and brightness are shared library state, so the order of calls
 * matters throughout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "in_folder.h"
#include "platform/dx.h"
#include "platform/testing.h"

namespace narv::test {
namespace {

using MaskTest = InFolderTest;

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// A grey-scale mask file: '#' a bright pixel, '.' a dark one, row by row.
void WriteMaskFile(const std::string& name, const std::vector<std::string>& rows) {
  // The first row sets the width for the whole mask, so rows must not be empty and no row may be
  // shorter than the first, or the loop below reads past its end.
  Pixels p = Flat(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), kBlack);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) p.At(x, y) = rows[y][x] == '#' ? kWhite : kBlack;
  }
  WriteFile(name, MakePng(p, PngKind::kRgb));
}

// Row by row, so pixel (x, y) sits at index y * w + x; the tests index the result that way.
std::vector<uint32_t> Back(int w, int h) {
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(BackPixel(x, y));
  }
  return out;
}

// A small screen with a backdrop of distinct pixels, so a pixel kept from
// before a draw is told from one the draw wrote.
void Backdrop(int w, int h) {
  // With the switch left on, a blocking layer would keep old pixels in place of the backdrop. It
  // stays off afterwards, so a draw that follows directly is unmasked.
  DxSetUseMaskScreen(0);
  for (int y = 0; y < h; ++y) {
    // Blue is 7 throughout, so no backdrop pixel can pass for white. The largest screen used here,
    // 32 by 24, gives at most 31 * 8 = 248 red and 23 * 10 = 230 green, so no channel overflows
    // and no two pixels match.
    for (int x = 0; x < w; ++x) DxDrawBox(x, y, x + 1, y + 1, DxGetColor(x * 8, y * 10, 7), 1);
  }
}

TEST_F(MaskTest, FillsAndMaskImagesDecideWhichPixelsADrawReaches) {
  ASSERT_EQ(DxSetGraphMode(8, 4, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  WriteMaskFile("m.png", {"##..", "#..#"});
  const int m = DxLoadMaskFile("m.png");
  ASSERT_GT(m, 0);
  int w = 0, h = 0;
  ASSERT_EQ(DxGetMaskSize(m, &w, &h), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  ASSERT_EQ(DxCreateMaskScreen(), 0);

  // What a white box drawn through the layer leaves: 'o' a pixel the draw
  // reached, '-' one kept from the backdrop.
  struct Case {
    const char* what;
    std::function<void()> layer;
    std::vector<std::string> expected;
  };
  // Bright mask pixels block and dark ones pass. With the mask at (2, 1), its row "#..#" covers
  // columns 2 to 5 of screen row 2. Mode 0 over a blocking layer opens columns 3 and 4, giving
  // "---oo---"; mode 1 over a passing layer closes columns 2 and 5, giving "oo-oo-oo". At (-2, -1)
  // only the last two pixels of that row stay on the screen, '.' at column 0 and '#' at column 1,
  // hence "o-oooooo".
  const Case cases[] = {
      {"a new layer lets everything through", [] {}, {"oooooooo", "oooooooo", "oooooooo", "oooooooo"}},
      {"fill 1 blocks everything", [] { DxFillMaskScreen(1); }, {"--------", "--------", "--------", "--------"}},
      {"mode 0 copies the whole rectangle, dark pixels passing",
       [m] {
         DxFillMaskScreen(1);
         DxDrawMask(2, 1, m, 0);
       },
       {"--------", "----oo--", "---oo---", "--------"}},
      {"mode 1 adds only the bright pixels",
       [m] {
         DxFillMaskScreen(0);
         DxDrawMask(2, 1, m, 1);
       },
       {"oooooooo", "oo--oooo", "oo-oo-oo", "oooooooo"}},
      {"a mask hanging over the corner is clipped",
       [m] {
         DxFillMaskScreen(0);
         DxDrawMask(-2, -1, m, 1);
       },
       {"o-oooooo", "oooooooo", "oooooooo", "oooooooo"}},
  };
  for (const Case& c : cases) {
    Backdrop(8, 4);
    const std::vector<uint32_t> before = Back(8, 4);
    // Puts the layer back to passing, so nothing a former case drew into it carries over.
    DxFillMaskScreen(0);
    c.layer();
    DxSetUseMaskScreen(1);
    DxDrawBox(0, 0, 8, 4, DxGetColor(255, 255, 255), 1);
    DxSetUseMaskScreen(0);
    for (int y = 0; y < 4; ++y) {
      std::string got;
      for (int x = 0; x < 8; ++x) {
        const uint32_t p = BackPixel(x, y);
        // White is compared without the top byte, a kept pixel with all 32 bits. Anything else,
        // such as a half-blended pixel, becomes '?', which no expected row contains.
        got += (p & 0xFFFFFF) == (kWhite & 0xFFFFFF) ? 'o' : p == before[static_cast<size_t>(y) * 8 + x] ? '-' : '?';
      }
      EXPECT_EQ(got, c.expected[y]) << c.what << ", row " << y;
    }
  }
  EXPECT_EQ(DxDrawMask(0, 0, m, 2), -1) << "only modes 0 and 1";
}

// Every kind of draw, through a layer that blocks every other column: the
// blocked pixels keep the backdrop, the others are exactly what the same
// draw makes unmasked.
TEST_F(MaskTest, EveryKindOfDrawIsMaskedPixelForPixel) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  WriteMaskFile("cols.png", {"#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.", "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."});
  const int m = DxLoadMaskFile("cols.png");
  ASSERT_GT(m, 0);
  ASSERT_EQ(DxCreateMaskScreen(), 0);
  DxFillMaskScreen(0);
  // The mask is two rows high, so twelve copies cover the 24 rows. Its bright pixels stand in the
  // even columns, which are therefore the blocked ones.
  for (int y = 0; y < 24; y += 2) ASSERT_EQ(DxDrawMask(0, y, m, 0), 0);

  const int img = MakeImage(8, 8, 0xC0604020u, true);
  SetImagePixel(img, 1, 2, 0xFF00FF00u);
  const int font = CreateFontToHandle(nullptr, 12, -1, 2, -1, 0, 0);
  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"plain image", [img] { DxDrawImage(3, 2, img, 1); }},
      {"stretched image", [img] { DxDrawImageStretched(1, 1, 29, 20, img, 1); }},
      {"turned image", [img] { DxDrawImageRotated(16, 12, 2.0, 0.5, img, 1); }},
      {"four corners", [img] { DxDrawImageQuadF(2, 1, 30, 3, 28, 22, 1, 20, img, 1); }},
      {"dimmed under a blend", [img] {
         DxSetDrawBlendMode(1, 128);
         DxSetDrawBright(200, 100, 50);
         DxDrawImageStretched(0, 0, 32, 24, img, 1);
       }},
      {"subtracted", [img] {
         DxSetDrawBlendMode(3, 255);
         DxDrawImageStretched(0, 0, 32, 24, img, 1);
       }},
      {"line and circle", [] {
         DxDrawLine(0, 0, 31, 23, DxGetColor(250, 0, 0), 3);
         DxDrawOval(16, 12, 9, 7, DxGetColor(0, 0, 250), 1, 1);
       }},
      {"text", [font] { DxDrawStringWithFont(1, 4, "Mask", DxGetColor(255, 255, 0), font, 0, 0); }},
  };
  int drawnPixels = 0;
  for (const Case& c : cases) {
    Backdrop(32, 24);
    const std::vector<uint32_t> before = Back(32, 24);
    c.draw();
    // A case may leave a blend or a brightness set. Both are put back before the next backdrop,
    // which would otherwise be drawn with them and no longer match the first.
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    const std::vector<uint32_t> unmasked = Back(32, 24);
    // The image is partly transparent and some cases blend, so the result depends on what lies
    // beneath. The masked draw must start from the same backdrop as the unmasked one.
    Backdrop(32, 24);
    DxSetUseMaskScreen(1);
    c.draw();
    DxSetUseMaskScreen(0);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    const std::vector<uint32_t> masked = Back(32, 24);
    int changed = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        const size_t i = static_cast<size_t>(y) * 32 + x;
        const bool blocked = x % 2 == 0;
        ASSERT_EQ(masked[i], blocked ? before[i] : unmasked[i]) << c.what << " at " << x << ", " << y;
        // Counts what the unmasked draw altered. If it altered nothing, the comparison above would
        // hold whatever the mask did.
        if (unmasked[i] != before[i]) ++changed;
      }
    }
    EXPECT_GT(changed, 0) << c.what << " drew nothing to compare";
    drawnPixels += changed;
  }
  EXPECT_GT(drawnPixels, 0);
}

TEST_F(MaskTest, MaskingNeedsTheSwitchAndTheLayerAndFollowsTheTarget) {
  ASSERT_EQ(DxSetGraphMode(8, 8, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const unsigned red = DxGetColor(255, 0, 0);
  EXPECT_EQ(DxFillMaskScreen(1), -1) << "no layer to fill";
  DxSetUseMaskScreen(1);
  DxDrawBox(0, 0, 8, 8, red, 1);
  EXPECT_EQ(BackPixel(3, 3) & 0xFFFFFF, 0xFF0000u) << "switched on without a layer: nothing is masked";

  ASSERT_EQ(DxCreateMaskScreen(), 0);
  DxFillMaskScreen(1);
  DxSetUseMaskScreen(0);
  DxDrawBox(0, 0, 8, 8, DxGetColor(0, 255, 0), 1);
  EXPECT_EQ(BackPixel(3, 3) & 0xFFFFFF, 0x00FF00u) << "a layer without the switch masks nothing";

  // A screen image as the target: the layer's corner lies on the image's.
  const int screen = DxCreateScreenImage(4, 4, 0);
  ASSERT_GT(screen, 0);
  ASSERT_EQ(DxSetDrawScreen(screen), 0);
  // The layer still blocks from the fill above, so it is opened before the single dot is added.
  DxFillMaskScreen(0);
  DxSetUseMaskScreen(0);
  DxDrawBox(0, 0, 4, 4, DxGetColor(0, 0, 0), 1);
  WriteMaskFile("dot.png", {"#"});
  const int dot = DxLoadMaskFile("dot.png");
  ASSERT_EQ(DxDrawMask(1, 2, dot, 1), 0);
  DxSetUseMaskScreen(1);
  DxDrawBox(0, 0, 4, 4, red, 1);
  DxSetUseMaskScreen(0);
  EXPECT_EQ(ImagePixel(screen, 1, 2) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(ImagePixel(screen, 0, 2) & 0xFFFFFF, 0xFF0000u);
  // The dot's position with x and y swapped, which must stay open.
  EXPECT_EQ(ImagePixel(screen, 2, 1) & 0xFFFFFF, 0xFF0000u);
  DxSetDrawScreen(kDxBackScreen);

  // Making the layer again keeps it; deleting it ends the masking.
  DxFillMaskScreen(1);
  // The layer was just filled to block. Were it replaced by a new one here, the blue box would
  // show instead of the earlier green.
  ASSERT_EQ(DxCreateMaskScreen(), 0);
  DxSetUseMaskScreen(1);
  DxDrawBox(0, 0, 8, 8, DxGetColor(0, 0, 255), 1);
  EXPECT_EQ(BackPixel(3, 3) & 0xFFFFFF, 0x00FF00u) << "the made-again layer still blocks";
  ASSERT_EQ(DxDeleteMaskScreen(), 0);
  // The switch is still on, so only the missing layer lets this box through.
  DxDrawBox(0, 0, 8, 8, DxGetColor(0, 0, 255), 1);
  EXPECT_EQ(BackPixel(3, 3) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(DxDrawMask(0, 0, dot, 0), -1) << "no layer to draw into";
}

TEST_F(MaskTest, MaskHandlesAndTheHardDeviceReset) {
  ASSERT_EQ(DxInit(), 0);
  EXPECT_EQ(DxLoadMaskFile("missing.png"), -1);
  WriteFile("junk.png", "not an image");
  EXPECT_EQ(DxLoadMaskFile("junk.png"), -1);
  EXPECT_EQ(DxLoadMaskFile(nullptr), -1);
  EXPECT_EQ(DxGetMaskSize(12345, nullptr, nullptr), -1);

  WriteMaskFile("a.png", {"#"});
  const int a = DxLoadMaskFile("a.png"), b = DxLoadMaskFile("a.png");
  ASSERT_GT(a, 0);
  // Loading one file twice gives two handles, and deleting the first must leave the second usable.
  ASSERT_NE(a, b);
  EXPECT_EQ(DxDeleteHandle(a), 0);
  EXPECT_EQ(DxGetMaskSize(a, nullptr, nullptr), -1) << "deleted by the handle";
  EXPECT_EQ(DxGetMaskSize(b, nullptr, nullptr), 0);
  EXPECT_EQ(DxDeleteAllMasks(), 0);
  EXPECT_EQ(DxGetMaskSize(b, nullptr, nullptr), -1);

  const int c = DxLoadMaskFile("a.png");
  ASSERT_EQ(DxCreateMaskScreen(), 0);
  PlatformTest_RequestDeviceReset(false);
  // The reset is only requested above; messages are pumped before its effects are checked.
  ASSERT_EQ(DxProcessMessages(), 0);
  // Drawing needs both the mask image and the layer, so one success shows that both survived.
  EXPECT_EQ(DxDrawMask(0, 0, c, 0), 0) << "a soft reset loses nothing";
  PlatformTest_RequestDeviceReset(true);
  ASSERT_EQ(DxProcessMessages(), 0);
  EXPECT_EQ(DxGetMaskSize(c, nullptr, nullptr), -1) << "the hard reset drops every mask image";
  EXPECT_EQ(DxFillMaskScreen(0), -1) << "and the layer";
}

// A layer made again after a blocking one was dropped starts passing every
// pixel, at a screen size whose layer memory the system hands out whole.
TEST_F(MaskTest, ALayerMadeAgainStartsClearAtFullScreenSize) {
  ASSERT_EQ(DxSetGraphMode(640, 480, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  // The second round is the one that matters: its layer follows the deletion of one filled to
  // block, and any blocking left over would keep the white box from the corners.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(DxCreateMaskScreen(), 0);
    DxSetUseMaskScreen(1);
    DxDrawBox(0, 0, 640, 480, DxGetColor(255, 255, 255), 1);
    EXPECT_EQ(BackPixel(0, 0) & 0xFFFFFFu, kWhite & 0xFFFFFFu) << "round " << round;
    EXPECT_EQ(BackPixel(639, 479) & 0xFFFFFFu, kWhite & 0xFFFFFFu) << "round " << round;
    DxSetUseMaskScreen(0);
    // Painted black with the switch off, so a white pixel found later can only come from the draw
    // the filled layer should stop.
    DxDrawBox(0, 0, 640, 480, DxGetColor(0, 0, 0), 1);
    ASSERT_EQ(DxFillMaskScreen(1), 0);
    DxSetUseMaskScreen(1);
    DxDrawBox(0, 0, 640, 480, DxGetColor(255, 255, 255), 1);
    EXPECT_EQ(BackPixel(639, 479) & 0xFFFFFFu, kBlack & 0xFFFFFFu) << "a filled layer blocks";
    DxSetUseMaskScreen(0);
    ASSERT_EQ(DxDeleteMaskScreen(), 0);
  }
}

}  // namespace
}  // namespace narv::test
