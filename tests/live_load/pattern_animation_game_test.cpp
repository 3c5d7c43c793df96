// A game whose event gives pattern animations ends at the int32 range from
// its variables, in every mode, and plays them frame by frame: each steps
// from its first pattern towards its last, as one with small ends does.
// Run under the sanitizers, any overflow ends the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "live_load/live_load_play.h"
#include "pictures/picture_list.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
constexpr int kPasses = 40;

// V10 := INT32_MIN and V11 := INT32_MAX (each the literal & -1, which no
// clamp holds back), then eight pictures of nine cells, each with a
// pattern animation stepping every frame: effect code, first and last.
std::string Game() {
  std::string e =
      "cmd 121 2000010 -2147483648 -1 20492\n"
      "cmd 121 2000011 2147483647 -1 20492\n";
  const struct {
    int code;
    const char *first, *last;
  } animations[] = {
      {8, "2000010", "3"},        {8, "1", "2000010"},        {9, "2000010", "2000011"},
      {9, "2000011", "2000010"},  {10, "2000010", "2000011"}, {10, "2000011", "2000010"},
      {10, "2000011", "2000011"}, {8, "2000011", "2000011"},
  };
  for (int n = 1; n <= 8; ++n) {
    const auto& a = animations[n - 1];
    e += "cmd 150 0 " + std::to_string(n) + " 0 3 3 1 255 " + std::to_string(40 * n) +
         " 100 100 0 0 6579300 0 : Picture/Frame.png\n";
    e += "cmd 290 " + std::to_string(a.code << 4) + " 1 " + std::to_string(n) + " " + std::to_string(n) + " " +
         a.first + " " + a.last + " 0\n";
  }
  return fixture::SmallGameHeadText("Pattern animations") + "map Data/MapData/Start.mps <<END\nname Start\n" +
         "size 20 15\nfill 0 1\ntile 0 2 3 5\nfill 1 100000\nfill 2 100000\nevent 1 12 7 Director\ntrigger 0\n" +
         "page\ntrigger 1\n" + e + "cmd 173 -1 0\nEND\n" + R"GAME(image Data/MapChip/Tiles.png <<END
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
)GAME" + fixture::SmallGameTailText();
}

using PatternAnimationGame = PlatformTest;

TEST_F(PatternAnimationGame, AnimationsWithEndsAtTheInt32RangeStepTowardsTheirLast) {
  TempDir dir;
  fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(Game(), game, &error)) << error;
  struct Seen {
    int32_t pattern = 0, mode = 0, interval = 0;
  };
  std::vector<Seen> seen;
  const MakeSaves look = [&](const BaseSave&) {
    for (int32_t n = 1; n <= 8; ++n) {
      const int i = FindPictureIndex(n);
      if (i < 0 || static_cast<size_t>(i) >= g_PictureList.Records.size()) continue;
      const PictureRecord& r = g_PictureList.Records[static_cast<size_t>(i)];
      if (r.Number == n) seen.push_back({r.AnimPattern, r.AnimMode, r.AnimInterval});
    }
    return std::vector<std::vector<uint8_t>>{};
  };
  ASSERT_TRUE(PlayLiveLoads(game.Root().string(), kPasses, look, 0, {}).started);
  ASSERT_EQ(seen.size(), 8u);
  // Some tens of steps from the first pattern, towards the last.
  const auto near = [](int32_t from, int32_t v, int direction) {
    const int64_t d = (int64_t{v} - from) * direction;
    return d >= 10 && d <= kPasses;
  };
  EXPECT_TRUE(near(kMin, seen[0].pattern, 1)) << seen[0].pattern;
  EXPECT_EQ(seen[0].interval, 1) << "still on its way to 3";
  EXPECT_TRUE(near(1, seen[1].pattern, -1)) << seen[1].pattern;
  EXPECT_TRUE(near(kMin, seen[2].pattern, 1)) << seen[2].pattern;
  EXPECT_TRUE(near(kMax, seen[3].pattern, -1)) << seen[3].pattern;
  EXPECT_TRUE(near(kMin, seen[4].pattern, 1)) << seen[4].pattern;
  EXPECT_EQ(seen[4].mode, 2);
  EXPECT_TRUE(near(kMax, seen[5].pattern, -1)) << seen[5].pattern;
  EXPECT_EQ(seen[5].mode, 2);
  EXPECT_EQ(seen[6].pattern, kMax) << "first and last alike: no step";
  EXPECT_EQ(seen[7].pattern, kMax);
  EXPECT_EQ(seen[7].interval, 0) << "a single run that stands at its last ends";
}

}  // namespace
}  // namespace narv::test
