// A headless game that types a string picture out over frames, with a
// colour escape, anchored by the corner of its measured box, and draws one
// 3 x 3 window image as frames of two sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

// The text holds eight letters, four before the colour escape and four after it, so at one letter
// a frame it is complete on the eighth frame that shows it. The sizes and places of pictures 2 and
// 3 are repeated in the Frame list of the test; change both together.
const std::string kGame = narv::fixture::SmallGameHeadText("Texts", "option 14 1\n") +
                          R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
tile 0 2 3 5
fill 1 100000
fill 2 100000
event 1 12 7 Painter
trigger 0
page
trigger 1
# Picture 1: a text typed out a character a frame, its last four letters
# in colour row 1, anchored by its bottom-right corner at (300, 200).
# Pictures 2 and 3: one 3 x 3 window image as frames of 64 x 48 and
# 160 x 96.
cmd 150 16416 1 0 1 1 1 255 300 200 100 0 0 6579300 0 : \sp[30]\f[40]HHHH\c[1]HHHH
cmd 150 48 2 0 64 48 1 255 20 300 100 0 0 6579300 0 : Picture/Frame.png
cmd 150 48 3 0 160 96 1 255 200 300 100 0 0 6579300 0 : Picture/Frame.png
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Frame.png <<END
size 24 24
cell 8 8
colours FF0000 00FF00 0000FF FFFF00 202020 00FFFF FF00FF 808000 008080
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText();

constexpr uint32_t kWhite = 0xFFFFFF, kRose = 0xFF7878;
constexpr int kFrames = 30;

// Pixel count and inclusive bounding box of one colour. The starting values are inverted, so the
// first matching pixel sets all four edges; with no match, count is 0 and the box stays inverted.
struct Ink {
  int count = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
Ink InkOf(const FramePixels& f, uint32_t rgb) {
  Ink ink;
  // Stopping at row 240 keeps the window frames, which start at row 300, out of the scan.
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // Only exact matches count, so a glyph pixel blended with the background adds nothing to
      // either colour.
      if (f.At(x, y) != rgb) continue;
      ++ink.count;
      ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
    }
  }
  return ink;
}

// A single run yields a capture for each frame, and the typing is judged by how many pixels of
// each colour a frame holds, not by glyph shapes. The last capture then serves for the text's
// position and the window frames.
TEST(PictureTextGame, AStringPictureTypesOutInItsColoursAndWindowImagesFrameTwoSizes) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;
  std::string args = "--frames " + std::to_string(kFrames + 1);
  for (int n = 1; n <= kFrames; ++n) {
    args += " --capture " + std::to_string(n) + ":" + (dir.Path() / (std::to_string(n) + ".png")).string();
  }
  const RunResult r = RunHeadless(args + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  // Slot 0 stays empty so that the index equals the captured frame number.
  std::vector<FramePixels> frames(kFrames + 1);
  for (int n = 1; n <= kFrames; ++n) {
    frames[static_cast<size_t>(n)] = narv::test::ReadPngPixels(dir.Path() / (std::to_string(n) + ".png"));
    ASSERT_FALSE(frames[static_cast<size_t>(n)].Empty()) << n;
  }

  // The text grows a glyph a frame: white first, then the rose of colour
  // row 1, and then stands.
  std::vector<int> white, rose;
  // These lists count from 0, so entry i belongs to frame i + 1.
  for (int n = 1; n <= kFrames; ++n) {
    white.push_back(InkOf(frames[static_cast<size_t>(n)], kWhite).count);
    rose.push_back(InkOf(frames[static_cast<size_t>(n)], kRose).count);
  }
  int first = -1;
  for (int i = 0; i < kFrames && first < 0; ++i) {
    if (white[static_cast<size_t>(i)] > 0) first = i;
  }
  // The offsets below are added to first, so a text that never showed must stop the test here,
  // before -1 becomes an index.
  ASSERT_GE(first, 0);
  ASSERT_LE(first, 5);
  const auto at = [&](const std::vector<int>& v, int k) { return v[static_cast<size_t>(first + k)]; };
  for (int k = 1; k < 4; ++k) EXPECT_GT(at(white, k), at(white, k - 1)) << k;
  EXPECT_EQ(at(rose, 3), 0) << "the coloured letters come after the white ones";
  // The first coloured letter is due at offset 4, so growth is compared from 5 on, up to the
  // eighth letter at offset 7.
  for (int k = 5; k < 8; ++k) EXPECT_GT(at(rose, k), at(rose, k - 1)) << k;
  EXPECT_EQ(at(white, 8), at(white, 3));
  EXPECT_EQ(white.back(), at(white, 3));
  EXPECT_EQ(rose.back(), at(rose, 7)) << "the whole text is out";

  // Sized to its text: anchored by its bottom-right corner, the typed-out
  // text ends just left of and above (300, 200).
  const Ink done = InkOf(frames[kFrames], kRose);
  // The ten-column and twenty-row allowances leave room for blank space around the last glyph
  // inside the measured box.
  EXPECT_LE(done.x1, 300);
  EXPECT_GE(done.x1, 290);
  EXPECT_LE(done.y1, 200);
  EXPECT_GE(done.y1, 180);
  EXPECT_LT(InkOf(frames[kFrames], kWhite).x0, done.x0);

  // The window frames: 8 x 8 corners at their own size, the edges and the
  // centre stretched, at either size.
  const FramePixels& f = frames[kFrames];
  struct Frame {
    int x, y, w, h;
  };
  for (const Frame& w : {Frame{20, 300, 64, 48}, Frame{200, 300, 160, 96}}) {
    SCOPED_TRACE(std::to_string(w.w) + " x " + std::to_string(w.h));
    // Last column and row inside the frame: 83 and 347 for the first, 359 and 395 for the second.
    const int x2 = w.x + w.w - 1, y2 = w.y + w.h - 1;
    EXPECT_EQ(f.At(w.x, w.y), 0xFF0000u);
    EXPECT_EQ(f.At(w.x + 7, w.y + 7), 0xFF0000u);
    EXPECT_EQ(f.At(w.x + 8, w.y), 0x00FF00u) << "the top edge starts after the corner";
    // The right corner fills columns x2 - 7 to x2, so x2 - 8 is the last column of the top edge:
    // 75 in the small frame, where eight source columns are stretched over 28 to 75.
    EXPECT_EQ(f.At(x2 - 8, w.y + 3), 0x00FF00u);
    EXPECT_EQ(f.At(x2, w.y), 0x0000FFu);
    EXPECT_EQ(f.At(x2 - 7, w.y + 7), 0x0000FFu);
    EXPECT_EQ(f.At(w.x, w.y + w.h / 2), 0xFFFF00u);
    EXPECT_EQ(f.At(w.x + w.w / 2, w.y + w.h / 2), 0x202020u);
    EXPECT_EQ(f.At(x2, w.y + w.h / 2), 0x00FFFFu);
    EXPECT_EQ(f.At(w.x, y2), 0xFF00FFu);
    EXPECT_EQ(f.At(w.x + w.w / 2, y2), 0x808000u);
    EXPECT_EQ(f.At(x2, y2), 0x008080u);
    EXPECT_NE(f.At(x2 + 1, y2), 0x008080u) << "and nothing beyond";
    EXPECT_NE(f.At(w.x, y2 + 1), 0xFF00FFu);
  }
}

}  // namespace
