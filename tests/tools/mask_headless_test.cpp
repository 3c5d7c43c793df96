// A headless game whose event masks a picture with the effect command: the
// layer filled to block, a mask image of bars drawn into it centred on the
// picture, and the picture put under the mask beside an unmasked copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"
#include "tools/director_game.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

// A 20 x 15 map of grass with one grey tile at (12, 9), and event 1
// running `commands` as the game starts.
std::string Game(const std::string& commands) {
  return narv::test::DirectorGameHead("Masks") + commands + R"GAME(cmd 173 -1 0
END
)GAME" R"GAME(image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Card.png <<END
size 200 120
colours C02020
END
image Data/Mask/Bars.png <<END
size 200 120
cell 40 120
colours 000000 FFFFFF 000000 FFFFFF 000000
END
)GAME" + narv::fixture::SmallGameTailText();
}

constexpr uint32_t kGrass = 0x4CA040, kCard = 0xC02020;

TEST(MaskGame, AMaskedPictureBesideItsUnmaskedCopy) {
  // Pictures 1 and 2: the same card at (40, 40) and (300, 40). Then the
  // layer blocks everything (option 4), the bars are copied in centred on
  // (140, 100), the first card's middle (option 5, centring 1), and
  // picture 1 enters the mask (option 1).
  const std::string commands =
      "cmd 150 0 1 0 1 1 1 255 40 40 100 0 0 6579300 0 : Picture/Card.png\n"
      "cmd 150 0 2 0 1 1 1 255 300 40 100 0 0 6579300 0 : Picture/Card.png\n"
      "cmd 290 67 0 0 0 0 0 0\n"
      "cmd 290 83 0 0 0 140 100 1 : Mask/Bars.png\n"
      "cmd 290 19 0 1 1 0 0 0\n";
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(Game(commands), game, &error)) << error;
  const std::filesystem::path shot = dir.Path() / "frame.png";
  const RunResult r = RunHeadless("--frames 12 --capture 10:" + shot.string() + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  const FramePixels f = narv::test::ReadPngPixels(shot);
  ASSERT_FALSE(f.Empty());
  // With NARV_CAPTURE_DIR set, the frame is kept there to look at.
  if (const char* keep = std::getenv("NARV_CAPTURE_DIR")) {
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / "masked-picture-by-command.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Through the dark bars the card shows, under the bright ones the grass
  // stays; the copy is whole.
  const struct {
    int x;
    uint32_t rgb;
  } row[] = {{45, kCard}, {75, kCard}, {85, kGrass}, {115, kGrass}, {125, kCard}, {165, kGrass}, {235, kCard},
             {245, kGrass}};
  for (const auto& p : row) EXPECT_EQ(f.At(p.x, 100), p.rgb) << "x " << p.x;
  for (int x : {305, 385, 495}) EXPECT_EQ(f.At(x, 100), kCard) << "the copy at x " << x;
  EXPECT_EQ(f.At(100, 35), kGrass) << "above the card";
}

}  // namespace
