// A headless game whose event shows one card twice, side by side, and
// gives the second a hue shift and a blur with the effect command: the
// filtered copy stands beside its unfiltered original.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"
#include "tools/director_game.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

// A 20 x 15 map of grass, and event 1 running `commands` as the game
// starts. The card is a checker of 20 x 20 cells, red and cream.
std::string Game(const std::string& commands) {
  return narv::test::DirectorGameHead("Filters") + commands + R"GAME(cmd 173 -1 0
END
)GAME" R"GAME(image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Card.png <<END
size 80 80
cell 20 20
colours C04040 F0E0A0 C04040 F0E0A0 F0E0A0 C04040 F0E0A0 C04040 C04040 F0E0A0 C04040 F0E0A0 F0E0A0 C04040 F0E0A0 C04040
END
)GAME" + narv::fixture::SmallGameTailText();
}

constexpr uint32_t kRed = 0xC04040, kCream = 0xF0E0A0;

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 255); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 255); }
int Blue(uint32_t c) { return static_cast<int>(c & 255); }

// Card 1 at (80, 60) and card 2 at (240, 60); card 2 takes a hue shift of
// 120 degrees (code 21) and a blur of strength 10 (code 23).
TEST(FiltersGame, AFilteredCopyBesideItsUnfilteredOriginal) {
  const std::string show = " 0 1 1 1 255 %X 60 100 0 0 6579300 0 : Picture/Card.png\n";
  std::string commands;
  for (int n = 1; n <= 2; ++n) {
    std::string line = "cmd 150 0 " + std::to_string(n) + show;
    line.replace(line.find("%X"), 2, std::to_string(80 + 160 * (n - 1)));
    commands += line;
  }
  commands += "cmd 290 336 0 2 2 120 0 0\n";  // picture 2: hue shift 120
  commands += "cmd 290 368 0 2 2 10 0 0\n";   // picture 2: blur 10
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(Game(commands), game, &error)) << error;
  const std::filesystem::path frame = dir.Path() / "frame.png";
  const RunResult r = RunHeadless("--frames 6 --capture 5:" + frame.string() + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  const FramePixels f = narv::test::ReadPngPixels(frame);
  ASSERT_FALSE(f.Empty());
  if (const char* keep = std::getenv("NARV_KEEP_CAPTURES")) {
    std::filesystem::copy_file(frame, std::filesystem::path(keep) / "filtered-beside-original.png",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The original: its own colours, sharp at every cell edge.
  EXPECT_EQ(f.At(90, 70), kRed);
  EXPECT_EQ(f.At(110, 70), kCream);
  EXPECT_EQ(f.At(99, 70), kRed);
  EXPECT_EQ(f.At(100, 70), kCream);
  // The copy: inside a cell the red turned green (the hue moved by 120
  // degrees), and the cell edges blurred into a mix of both sides.
  const uint32_t centre = f.At(250, 70);
  EXPECT_GT(Green(centre), Red(centre) + 60) << std::hex << centre;
  EXPECT_GT(Green(centre), Blue(centre) + 60) << std::hex << centre;
  const uint32_t left = f.At(258, 70), edge = f.At(259, 70), right = f.At(261, 70);
  EXPECT_NE(left, right);
  EXPECT_NE(edge, left);
  EXPECT_NE(edge, right);
  EXPECT_GT(Red(f.At(257, 70)), Red(centre)) << "the blur pulls the cell toward its pale neighbour";
}

}  // namespace
