// A headless game whose message shows a four-cell animated inline image
// after the game has set the frame counter (system value 28) below 0: the
// image still shows one whole cell in every frame and goes round all four,
// as it does from a counter above 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

constexpr std::array<uint32_t, 4> kCells{0xC01050, 0x10C050, 0x5010C0, 0xC0C010};
constexpr int kCellSize = 16;
constexpr int kFirstCapture = 60, kCaptures = 8, kApart = 10;

// The game writes `counterWrite` (a variable operation) and then shows the
// message, which waits for a key that never comes.
std::string Game(const std::string& counterWrite) {
  return narv::fixture::SmallGameHeadText("Animated image") + R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
tile 0 2 3 5
fill 1 100000
fill 2 100000
event 1 12 7 Teller
trigger 0
page
trigger 1
)GAME" + counterWrite + R"GAME(
cmd 101 : \img[<ANIME/X4/Y1/10>Picture/Strip.png]
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Strip.png <<END
size 64 16
cell 16 16
colours C01050 10C050 5010C0 C0C010
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText();
}

// The cell a frame shows, -1 for none or for more than one; `whole` says
// whether it shows as a whole 16 x 16 square.
int ShownCell(const FramePixels& f, bool* whole) {
  int cell = -1, found = 0;
  *whole = false;
  for (size_t k = 0; k < kCells.size(); ++k) {
    int count = 0, x0 = f.width, y0 = f.height, x1 = -1, y1 = -1;
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        if (f.At(x, y) != kCells[k]) continue;
        ++count;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    if (count == 0) continue;
    ++found;
    cell = static_cast<int>(k);
    *whole = count == kCellSize * kCellSize && x1 - x0 + 1 == kCellSize && y1 - y0 + 1 == kCellSize;
  }
  return found == 1 ? cell : -1;
}

TEST(MessageAnimationGame, ANegativeFrameCounterShowsEveryCellWhole) {
  const struct {
    const char* name;
    std::string write;
  } counters[] = {
      // 9,000,028 := -1000 + 0; := -2147483648 & -1 (the one operation
      // that reaches the lowest int32).
      {"-1000", "cmd 121 9000028 -1000 0 12"},
      {"INT32_MIN", "cmd 121 9000028 -2147483648 -1 20492"},
  };
  for (const auto& c : counters) {
    SCOPED_TRACE(c.name);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteDescription(Game(c.write), game, &error)) << error;
    std::string args = "--draw captured --frames " + std::to_string(kFirstCapture + kCaptures * kApart);
    for (int i = 0; i < kCaptures; ++i) {
      const int n = kFirstCapture + i * kApart;
      args += " --capture " + std::to_string(n) + ":" + (dir.Path() / (std::to_string(n) + ".png")).string();
    }
    const RunResult r = RunHeadless(args + " " + game.Root().string(), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
    std::set<int> seen;
    int wholeFrames = 0;
    for (int i = 0; i < kCaptures; ++i) {
      const int n = kFirstCapture + i * kApart;
      const FramePixels f = narv::test::ReadPngPixels(dir.Path() / (std::to_string(n) + ".png"));
      ASSERT_FALSE(f.Empty()) << n;
      bool whole = false;
      const int cell = ShownCell(f, &whole);
      EXPECT_NE(cell, -1) << "frame " << n << " shows one cell";
      EXPECT_TRUE(whole) << "frame " << n << " shows its cell whole";
      if (cell >= 0 && whole) {
        seen.insert(cell);
        ++wholeFrames;
      }
    }
    EXPECT_EQ(wholeFrames, kCaptures);
    EXPECT_EQ(seen.size(), kCells.size()) << "every cell shows";
  }
}

}  // namespace
