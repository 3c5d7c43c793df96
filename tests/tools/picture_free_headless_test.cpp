// A headless game whose event shows a picture placed by four corner points,
// turns a second picture into a free-corner one with a move, and reads a
// table of picture properties into variables, with the mouse over the
// first picture, and writes them to a file; the captured frames show the
// pictures mapped onto their quadrilaterals.
#include <gtest/gtest.h>

#include <array>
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

// Picture 1: Card.png (64 x 64, four coloured quarters) shown on the corners
// (100, 80), (260, 80), (140, 240), (300, 240). Picture 2: the same image
// shown at (420, 40), then moved over 20 frames onto the corners (440, 120),
// (600, 140), (420, 220), (560, 200). Picture 3: Bar.png (40 x 20) centred at
// (480, 380), 150 % wide, turned by 30 degrees, opacity 200. After 30 frames
// the properties are read; picture 50 does not exist.
const std::string kGame = narv::fixture::SmallGameHeadText("Corners", "setting 15 320\n") +
                          R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
fill 1 100000
fill 2 100000
event 1 12 7 Director
trigger 0
page
trigger 1
cmd 150 67108864 1 0 1 1 1 255 100 80 100 0 0 6579300 0 0 0 0 0 0 260 80 140 240 300 240 : Picture/Card.png
cmd 150 0 2 0 1 1 1 255 420 40 100 0 0 6579300 0 : Picture/Card.png
cmd 150 67108865 2 20 0 0 1 255 440 120 100 0 0 6579300 0 0 0 0 0 0 600 140 420 220 560 200
cmd 150 3149824 3 0 1 1 1 200 480 380 150 300 0 6579300 0 0 0 0 0 100 : Picture/Bar.png
cmd 180 30
cmd 124 2000000 16384 1 0
cmd 124 2000001 16384 1 1
cmd 124 2000002 16384 1 2
cmd 124 2000003 16384 1 8
cmd 124 2000004 16384 1 9
cmd 124 2000005 16384 1 10
cmd 124 2000006 16384 1 13
cmd 124 2000007 16384 1 14
cmd 124 2000008 16384 1 15
cmd 124 2000009 16384 1 16
cmd 124 2000010 16384 1 17
cmd 124 2000011 16384 1 18
cmd 124 2000012 16384 1 19
cmd 124 2000013 16384 1 20
cmd 124 2000014 16384 3 0
cmd 124 2000015 16384 3 1
cmd 124 2000016 16384 3 2
cmd 124 2000017 16384 3 3
cmd 124 2000018 16384 3 4
cmd 124 2000019 16384 3 5
cmd 124 2000020 16384 3 6
cmd 124 2000021 16384 3 7
cmd 124 2000022 16384 3 8
cmd 124 2000023 16384 3 11
cmd 124 2000024 16384 3 12
cmd 124 2000025 16384 3 13
cmd 124 2000026 16384 3 23
cmd 124 2000027 16384 2 0
cmd 124 2000028 16384 2 13
cmd 124 2000029 16384 2 20
cmd 124 2000030 16384 50 0
cmd 124 2000031 16384 50 9
cmd 122 3000001 0 0 : 1: x \v[0] y \v[1] w \v[2] over \v[3] visible \v[4] typed \v[5] corners \v[6],\v[7] \v[8],\v[9] \v[10],\v[11] \v[12],\v[13] / 3: x \v[14] y \v[15] w \v[16] h \v[17] pattern \v[18] opacity \v[19] angle \v[20] zoom \v[21] over \v[22] zx \v[23] zy \v[24] corner \v[25] p23 \v[26] / 2: x \v[27] corners \v[28] \v[29] / 50: x \v[30] visible \v[31]
cmd 122 3000001 1536 0 : Out/properties.txt
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Card.png <<END
size 64 64
cell 32 32
colours C03030 30C030 3030C0 E0E030
END
image Data/Picture/Bar.png <<END
size 40 20
colours 30A0C0
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText();

constexpr uint32_t kGrass = 0x4CA040;
constexpr uint32_t kQuarters[4] = {0xC03030, 0x30C030, 0x3030C0, 0xE0E030};  // TL, TR, BL, BR
constexpr int kFrames = 60;

struct Point {
  double x, y;
};
using Quad = std::array<Point, 4>;  // top-left, top-right, bottom-left, bottom-right

// Where the point (u, v) of the 64 x 64 image lands on the quadrilateral:
// the image is drawn as two triangles, top-left, top-right, bottom-left and
// top-right, bottom-right, bottom-left, each mapped affinely.
Point Map(const Quad& q, double u, double v) {
  const double s = u / 64, t = v / 64;
  if (s + t <= 1) {
    return {q[0].x + s * (q[1].x - q[0].x) + t * (q[2].x - q[0].x), q[0].y + s * (q[1].y - q[0].y) + t * (q[2].y - q[0].y)};
  }
  const double a = 1 - t;  // towards the top-right corner from the bottom edge
  return {q[2].x + s * (q[3].x - q[2].x) + a * (q[1].x - q[3].x), q[2].y + s * (q[3].y - q[2].y) + a * (q[1].y - q[3].y)};
}

uint32_t At(const FramePixels& f, Point p) { return f.At(static_cast<int>(p.x), static_cast<int>(p.y)); }

// The quarters' centres of the image on the quadrilateral show their colours.
void ExpectQuarters(const FramePixels& f, const Quad& q, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(At(f, Map(q, 16, 16)), kQuarters[0]);
  EXPECT_EQ(At(f, Map(q, 44, 12)), kQuarters[1]);
  EXPECT_EQ(At(f, Map(q, 12, 44)), kQuarters[2]);
  EXPECT_EQ(At(f, Map(q, 48, 48)), kQuarters[3]);
}

TEST(PictureCornersGame, PicturesOnFourCornersAndATableOfTheirProperties) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;
  ASSERT_TRUE(game.Text("input.txt", "5 mouse 200 160 0\n"));
  std::string args = "--frames " + std::to_string(kFrames + 1) + " --input " + game.PathOf("input.txt").string();
  for (int n = 1; n <= kFrames; ++n) {
    args += " --capture " + std::to_string(n) + ":" + (dir.Path() / (std::to_string(n) + ".png")).string();
  }
  const RunResult r = RunHeadless(args + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;

  // The corners' centre, the unzoomed cell, the mouse over the shape, the
  // corners as shown; the turned bar's tweened values; the moved picture's
  // corners; -1 for a missing picture, and not visible.
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("Out/properties.txt")),
            "1: x 200 y 160 w 64 over 1 visible 1 typed -1 corners 100,80 260,80 140,240 300,240"
            " / 3: x 480 y 380 w 40 h 20 pattern 1 opacity 200 angle 300 zoom 150 over 0 zx 150 zy 100 corner -1 p23 -1"
            " / 2: x 505 corners 440 200 / 50: x -1 visible 0");

  std::vector<FramePixels> frames(kFrames + 1);
  for (int n = 1; n <= kFrames; ++n) {
    frames[static_cast<size_t>(n)] = narv::test::ReadPngPixels(dir.Path() / (std::to_string(n) + ".png"));
    ASSERT_FALSE(frames[static_cast<size_t>(n)].Empty()) << n;
  }
  const Quad first{{{100, 80}, {260, 80}, {140, 240}, {300, 240}}};
  int f0 = -1;
  for (int n = 1; n <= kFrames && f0 < 0; ++n) {
    if (At(frames[static_cast<size_t>(n)], Map(first, 16, 16)) == kQuarters[0]) f0 = n;
  }
  ASSERT_GE(f0, 1);
  ASSERT_LE(f0, 5) << "the event runs as the game starts";

  const FramePixels& last = frames[kFrames];
  ExpectQuarters(last, first, "picture 1");
  EXPECT_EQ(last.At(110, 230), kGrass) << "left of the leaning left edge";
  EXPECT_EQ(last.At(290, 90), kGrass) << "right of the leaning right edge";

  // Picture 2 glides from its box (420, 40)-(484, 104) onto its corners; the
  // update of the move's own frame already takes one frame of twenty.
  const Quad from{{{420, 40}, {484, 40}, {420, 104}, {484, 104}}}, to{{{440, 120}, {600, 140}, {420, 220}, {560, 200}}};
  const auto at = [&](int rem) {
    Quad q;
    for (size_t k = 0; k < 4; ++k) {
      const auto tween = [&](double t, double f) {
        return static_cast<double>(static_cast<int>(t) + (static_cast<int>(f) - static_cast<int>(t)) * rem / 20);
      };
      q[k] = {tween(to[k].x, from[k].x), tween(to[k].y, from[k].y)};
    }
    return q;
  };
  ExpectQuarters(frames[static_cast<size_t>(f0)], at(19), "picture 2 on the move's frame");
  ExpectQuarters(frames[static_cast<size_t>(f0 + 9)], at(10), "picture 2 half-way");
  ExpectQuarters(frames[static_cast<size_t>(f0 + 19)], to, "picture 2 at its corners");
  EXPECT_EQ(last.At(450, 60), kGrass) << "the box it left";

  // The bar is turned about its centre and lies over the grass at it.
  EXPECT_NE(last.At(480, 380), kGrass);
  EXPECT_EQ(last.At(452, 388), kGrass) << "inside the unturned box, outside the turned bar";
}

}  // namespace
