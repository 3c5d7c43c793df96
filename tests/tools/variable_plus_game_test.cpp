// A headless game whose one event reads the hero's position, its own
// page, the map's width, a tile's number, the music's length and a
// picture's position through the variable+ command and writes them into a
// file with the string command.
#include <gtest/gtest.h>

#include <string>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

using narv::test::RunHeadless;
using narv::test::RunResult;

const std::string kGame = narv::fixture::SmallGameHeadText("Queries") +
                          R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
tile 0 2 3 5
fill 1 100000
fill 2 100000
event 1 12 7 Reader
trigger 0
page
trigger 1
# Picture 7 at (120, 90), then the queries into variables 0-7.
cmd 150 0 7 0 1 1 1 255 120 90 100 0 0 6579300 0 : Picture/Card.png
cmd 124 2000000 4096 -2 0
cmd 124 2000001 4096 -2 1
cmd 124 2000002 4096 -1 12
cmd 124 2000003 12288 15 0
cmd 124 2000004 335872 2 3
cmd 124 2000005 12288 5 0
cmd 124 2000006 16384 7 0
cmd 124 2000007 16384 7 1
cmd 122 3000001 0 0 : hero \v[0],\v[1] page \v[2] width \v[3] tile \v[4] music \v[5] picture \v[6],\v[7]
cmd 122 3000001 1536 0 : Out/report.txt
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Card.png <<END
size 40 20
colours 3A2A1A
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText();

TEST(VariablePlusGame, AnEventReadsTheWorldIntoVariablesAndWritesThemOut) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;
  const RunResult r = RunHeadless("--frames 30 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  const std::string report = narv::test::ReadFile(game.PathOf("Out/report.txt"));
  // The hero starts at (4, 5); the reader runs its second page; tile (2, 3)
  // is base cell 5 (attribute index 37); the tune lasts half a second.
  EXPECT_EQ(report, "hero 4,5 page 2 width 20 tile 37 music 500 picture 120,90") << r.err;
}

// The standard tail with the water sheet in the tile set, no tune and no
// music on the map.
narv::fixture::SmallGameTail ChipTail() {
  narv::fixture::SmallGameTail tail;
  tail.tuneFile = false;
  tail.tileSet = "set Tiles\nimage 0 MapChip/Tiles.png\nimage 1 MapChip/Water.png\n";
  tail.startMapMusic = "-2 | -2 | 0 | -2";
  return tail;
}

// Water written beside a pond cell joins it: each quarter of an autotile
// cell is drawn from the pattern row its shape digit names, and this water
// sheet gives every row its own colour.
const std::string kChipGame = narv::fixture::SmallGameHeadText("Chips") +
                              R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
tile 0 4 3 200000
fill 1 100000
fill 2 100000
event 1 12 7 Builder
trigger 1
cmd 180 30
cmd 242 1 5 3 1 1 1
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040
END
image Data/MapChip/Water.png <<END
size 32 160
cell 32 32
colours FF0000 00FF00 0000FF FFFF00 FFFFFF
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText(ChipTail());

TEST(MapChipsGame, WaterWrittenBesideAPondJoinsIt) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(kChipGame, game, &error)) << error;
  const auto before = dir.Path() / "before.png", after = dir.Path() / "after.png";
  const RunResult r = RunHeadless("--frames 60 --capture 10:" + before.string() + " --capture 50:" + after.string() +
                                      " " + game.Root().string(),
                                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  const auto a = narv::test::ReadPngPixels(before), b = narv::test::ReadPngPixels(after);
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);
  constexpr uint32_t kGrass = 0x4CA040, kRow0 = 0xFF0000, kRow2 = 0x0000FF;
  // Before: the pond cell alone, every quarter from row 0; grass beside it.
  EXPECT_EQ(a.At(4 * 32 + 24, 3 * 32 + 8), kRow0);
  EXPECT_EQ(a.At(5 * 32 + 8, 3 * 32 + 8), kGrass);
  // After: shape 0202 and its mirror 2020, open toward each other.
  EXPECT_EQ(b.At(4 * 32 + 8, 3 * 32 + 8), kRow0);
  EXPECT_EQ(b.At(4 * 32 + 24, 3 * 32 + 8), kRow2);
  EXPECT_EQ(b.At(4 * 32 + 24, 3 * 32 + 24), kRow2);
  EXPECT_EQ(b.At(5 * 32 + 8, 3 * 32 + 8), kRow2);
  EXPECT_EQ(b.At(5 * 32 + 24, 3 * 32 + 24), kRow0);
}

}  // namespace
