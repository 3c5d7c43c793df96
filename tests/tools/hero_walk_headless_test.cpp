// The hero walks with the arrow keys of a scripted input file, run as a
// player would; the captured frames show where it stands.
#include <gtest/gtest.h>

#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

constexpr uint32_t kHero = 0x2040C0, kPost = 0x20C040;

// A game of 32-pixel tiles that steps by whole tiles. Map 0 is a field of
// 30 x 20 tiles with a wall at tile (20, 19); map 1 is as large, loops
// horizontally and has a post (an event with a chip) at tile (27, 3). The
// hero starts on the given map and tile.
std::string Game(int directions, int map, int x, int y) {
  const std::string sys = "type Maps\nfield string file\nfield int bgm\nfield int bgs\nfield int loop\nfield int panorama\n"
                          "data Field\nrow MapData/Field.mps | -2 | -2 | 0 | -2\n"
                          "data Ring\nrow MapData/Ring.mps | -2 | -2 | 1 | -2\n";
  const std::string types = narv::test::MapGameTypes(map, x, y, "");
  const std::string attributes = narv::test::TileAttributes(0, 0xF);  // tile 0 floor, tile 1 wall
  return "gamedat Data/BasicData/Game.dat <<END\n"
         "option 0 32\noption 1 4\noption 2 " + std::to_string(directions) + "\noption 3 0\noption 5 0\n"
         "option 7 3\noption 8 1\noption 9 0\n"
         "string 7 CharaChip/hero.png\n"
         "END\n"
         "image Data/CharaChip/hero.png <<END\nsize 96 128\ncolours 2040C0\nEND\n"
         "image Data/CharaChip/post.png <<END\nsize 96 128\ncolours 20C040\nEND\n"
         "tilesets Data/BasicData/TileSetData.dat <<END\nset Plain\n" + attributes + "END\n"
         "map Data/MapData/Field.mps <<END\nname Field\nsize 30 20\ntile 2 20 19 1\nEND\n"
         "map Data/MapData/Ring.mps <<END\nname Ring\nsize 30 20\nevent 1 27 3 Post\npage\n"
         "graphic CharaChip/post.png\nEND\n"
         "database Data/BasicData/SysDataBase <<END\n" + sys + types + "END\n"
         "commonevents Data/BasicData/CommonEvent.dat <<END\nEND\n"
         "database Data/BasicData/DataBase <<END\nEND\n"
         "database Data/BasicData/CDataBase <<END\nEND\n";
}

struct Capture {
  int frame;
  int x, y;  // where the top-left pixel of the hero's 32 x 32 cell is expected on screen
};

// Runs the game with the input script and checks each capture: the hero's
// colour fills the cell at the expected place and is nowhere left of it on
// that row.
void RunAndCheck(const std::string& game, const std::string& input, const std::vector<Capture>& captures,
                 int frames, uint32_t landmark = 0, int landmarkX = -1) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter writer(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(game, writer, &error)) << error;
  ASSERT_TRUE(writer.Text("input.txt", input));
  std::string args = "--frames " + std::to_string(frames) + " --input " + writer.PathOf("input.txt").string();
  for (const Capture& c : captures) {
    args += " --capture " + std::to_string(c.frame) + ":" + (dir.Path() / (std::to_string(c.frame) + ".png")).string();
  }
  const RunResult r = RunHeadless(args + " " + writer.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("box:"), std::string::npos) << r.err;
  for (const Capture& c : captures) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    const FramePixels f = narv::test::ReadPngPixels(dir.Path() / (std::to_string(c.frame) + ".png"));
    ASSERT_FALSE(f.Empty());
    const int x0 = c.x, y0 = c.y;
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x0 + 31, y0 + 31}, std::pair{x0 + 16, y0 + 16}}) {
      EXPECT_EQ(f.At(x, y), kHero) << "hero cell at (" << x << ", " << y << ")";
    }
    int first = -1;
    for (int x = 0; x < f.width && first < 0; ++x) {
      if (f.At(x, y0 + 16) == kHero) first = x;
    }
    EXPECT_EQ(first, x0) << "the hero's left edge";
    if (landmark && &c == &captures.back()) {
      EXPECT_EQ(f.At(landmarkX + 16, y0 + 16), landmark) << "the landmark beside the hero";
    }
  }
}

// The field is 960 x 640 pixels on a 640 x 480 screen: the view scrolls at
// most 320 pixels right and 160 down.
TEST(HeroWalk, FourWayWalkingFollowsAndClampsTheCameraAndStopsAtWalls) {
  const std::string input =
      "10 key RIGHT down\n500 key RIGHT up\n"  // to the right edge: tile 29, the view 320 right
      "530 key DOWN down\n800 key DOWN up\n"   // to the bottom edge: tile 19, the view 160 down
      "830 key LEFT down\n1000 key LEFT up\n";  // back left until the wall at tile 20
  RunAndCheck(Game(4, 0, 3, 3), input, {{520, 29 * 32 - 320, 3 * 32}, {820, 29 * 32 - 320, 19 * 32 - 160},
                                        {1010, 21 * 32 - 320, 19 * 32 - 160}},
              1020);
}

TEST(HeroWalk, EightWayWalkingGoesDiagonallyAndSlidesAlongTheEdge) {
  const std::string input =
      "10 key RIGHT down\n10 key DOWN down\n66 key RIGHT up\n66 key DOWN up\n"  // four diagonal steps
      "110 key RIGHT down\n110 key DOWN down\n600 key RIGHT up\n600 key DOWN up\n";
  // Down-right until the bottom edge, then along it until the wall; the view
  // follows to 304 pixels right, so the hero is centred horizontally.
  RunAndCheck(Game(8, 0, 3, 3), input, {{100, 7 * 32, 7 * 32}, {620, 304, 19 * 32 - 160}}, 630);
}

TEST(HeroWalk, FourWayModeIgnoresTheSecondKeyOfADiagonal) {
  narv::test::TempDir dir;
  const std::string input = "10 key RIGHT down\n10 key DOWN down\n66 key RIGHT up\n66 key DOWN up\n";
  // Four straight steps along one axis, whichever key counts.
  narv::fixture::GameFolderWriter writer(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(Game(4, 0, 3, 3), writer, &error)) << error;
  ASSERT_TRUE(writer.Text("input.txt", input));
  const auto png = dir.Path() / "f.png";
  const RunResult r =
      RunHeadless("--frames 110 --input " + writer.PathOf("input.txt").string() + " --capture 100:" + png.string() +
                      " " + writer.Root().string(),
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const FramePixels f = narv::test::ReadPngPixels(png);
  ASSERT_FALSE(f.Empty());
  const bool right = f.At(7 * 32 + 16, 3 * 32 + 16) == kHero;
  const bool down = f.At(3 * 32 + 16, 7 * 32 + 16) == kHero;
  EXPECT_NE(right, down) << "four straight steps to the right or down, never diagonally";
  EXPECT_NE(f.At(7 * 32 + 16, 7 * 32 + 16), kHero);
}

// On the looping map the hero starts centred at tile 1, walks left across
// the map's edge and is stopped by the post at tile 27, just left of it.
TEST(HeroWalk, TheHeroWrapsAroundALoopingMap) {
  const std::string input = "10 key LEFT down\n200 key LEFT up\n";
  RunAndCheck(Game(4, 1, 1, 3), input, {{5, 304, 3 * 32}, {220, 304, 3 * 32}}, 230, kPost, 304 - 32);
}

}  // namespace

namespace {

// The demo game's hero starts on the path at tile (9, 7) and walks left
// along it with the arrow key until the map's edge.
TEST(HeroWalk, TheDemoHeroWalksWithTheArrowKeys) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  ASSERT_TRUE(game.Text("input.txt", "10 key LEFT down\n300 key LEFT up\n"));
  const auto before = dir.Path() / "before.png", after = dir.Path() / "after.png";
  const RunResult r = RunHeadless("--frames 320 --input " + game.PathOf("input.txt").string() + " --capture 5:" +
                                      before.string() + " --capture 310:" + after.string() + " " + game.Root().string(),
                                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const FramePixels a = narv::test::ReadPngPixels(before), b = narv::test::ReadPngPixels(after);
  ASSERT_FALSE(a.Empty());
  ASSERT_FALSE(b.Empty());
  constexpr uint32_t kCoat = 0x3050C0;  // the hero's body
  EXPECT_EQ(a.At(9 * 32 + 16, 7 * 32 + 20), kCoat);
  EXPECT_EQ(b.At(0 * 32 + 16, 7 * 32 + 20), kCoat) << "the hero reached the left edge";
  EXPECT_NE(b.At(9 * 32 + 16, 7 * 32 + 20), kCoat) << "and left its start";
}

}  // namespace
