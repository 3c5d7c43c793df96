// A headless game whose one event shows a picture, moves it over ten
// frames, erases it with a fade after a delay and shows a second picture
// after a longer delay; the captured frames show each step on its frame.
#include <gtest/gtest.h>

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

const std::string kGame = narv::fixture::SmallGameHeadText("Motion") +
                          R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
tile 0 2 3 5
fill 1 100000
fill 2 100000
event 1 12 7 Director
trigger 0
page
trigger 1
# Picture 1 at (0, 300), moved to (100, 300) over 10 frames, erased over
# 10 frames after a delay of 20; picture 2 shown after a delay of 40.
cmd 150 0 1 0 1 1 1 255 0 300 100 0 0 6579300 0 : Picture/Card.png
cmd 150 1 1 10 0 0 1 255 100 300 100 0 0 6579300 0
cmd 150 2 1 10 20
cmd 150 0 2 0 1 1 1 255 400 380 100 0 0 6579300 40 : Picture/Mark.png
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
image Data/Picture/Mark.png <<END
size 20 20
colours C04040
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText();

constexpr uint32_t kGrass = 0x4CA040, kCard = 0x3A2A1A, kMark = 0xC04040;
constexpr int kCardRow = 310, kFrames = 60;

// The left edge of the card on its row, -1 when it is not there.
int CardLeft(const FramePixels& f) {
  for (int x = 0; x < f.width; ++x) {
    if (f.At(x, kCardRow) == kCard) return x;
  }
  return -1;
}

TEST(PictureMotionGame, APictureMovesFadesOutAndADelayedShowAppearsOnItsFrame) {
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
  std::vector<FramePixels> frames(kFrames + 1);
  for (int n = 1; n <= kFrames; ++n) {
    frames[static_cast<size_t>(n)] = narv::test::ReadPngPixels(dir.Path() / (std::to_string(n) + ".png"));
    ASSERT_FALSE(frames[static_cast<size_t>(n)].Empty()) << n;
  }

  // The frame the event ran in: the first that shows the card.
  int f0 = -1;
  for (int n = 1; n <= kFrames && f0 < 0; ++n) {
    if (CardLeft(frames[static_cast<size_t>(n)]) >= 0) f0 = n;
  }
  ASSERT_GE(f0, 1);
  ASSERT_LE(f0, 5) << "the event runs as the game starts";

  // The move's update of its own frame already shows one tenth of the way:
  // 10, 20, ... 100 pixels, and then it stands.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(CardLeft(frames[static_cast<size_t>(f0 + k)]), 10 * (k + 1)) << "frame " << f0 + k;
  }
  EXPECT_EQ(CardLeft(frames[static_cast<size_t>(f0 + 19)]), 100) << "standing before the erase falls due";
  EXPECT_EQ(frames[static_cast<size_t>(f0 + 19)].At(99, kCardRow), kGrass);

  // The erase runs on the update of frame f0 + 20 and fades over 10 frames:
  // the card lies between its colour and the grass, ever nearer the grass,
  // and is gone once the fade ends.
  int previousRed = 0x3A;
  for (int k = 20; k < 29; ++k) {
    const uint32_t c = frames[static_cast<size_t>(f0 + k)].At(120, kCardRow);
    SCOPED_TRACE("frame " + std::to_string(f0 + k));
    EXPECT_NE(c, kCard);
    EXPECT_NE(c, kGrass);
    const int red = static_cast<int>(c >> 16);
    EXPECT_GT(red, previousRed) << std::hex << c;
    previousRed = red;
  }
  for (int k = 29; f0 + k <= kFrames; ++k) {
    EXPECT_EQ(frames[static_cast<size_t>(f0 + k)].At(120, kCardRow), kGrass) << "frame " << f0 + k;
  }

  // The delayed show appears on frame f0 + 40, whole at once.
  EXPECT_EQ(frames[static_cast<size_t>(f0 + 39)].At(410, 390), kGrass);
  EXPECT_EQ(frames[static_cast<size_t>(f0 + 40)].At(410, 390), kMark);
  EXPECT_EQ(frames[static_cast<size_t>(f0 + 40)].At(400, 380), kMark);
  EXPECT_EQ(frames[static_cast<size_t>(f0 + 40)].At(420, 400), kGrass);
}

}  // namespace
