// The demo game's hero talks to the villager, as a player would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/game_folder_writer.h"
#include "platform/gfx/image_decoders.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

using narv::test::RunHeadless;
using narv::test::RunResult;

constexpr uint32_t kChoiceSkin = 0x203060;  // the inside of the demo's choice window

// Counts the pixels of a PNG whose colour equals `rgb`. An image that can't be decoded gives -1
// rather than 0, so a check that a colour is absent fails on a broken capture instead of passing.
int PixelsOf(const fs::path& png, uint32_t rgb) {
  const std::string bytes = narv::test::ReadFile(png);
  const auto frame = narv::platform::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!frame) return -1;
  int n = 0;
  // The mask drops each pixel's top byte, so 0xFF203060 and 0x00203060 both match 0x203060.
  for (int y = 0; y < frame->Height(); ++y)
    for (int x = 0; x < frame->Width(); ++x)
      if ((frame->Row(y)[x] & 0xFFFFFFu) == rgb) ++n;
  return n;
}

TEST(DemoGame, TheHeroTalksToTheVillagerAndAChoiceAppears) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  // Walk right up to the villager, talk, close the greeting, pick "South".
  ASSERT_TRUE(game.Text("input.txt",
                        "10 key RIGHT down\n60 key RIGHT up\n70 tap Z\n110 tap Z\n150 tap DOWN\n160 tap Z\n"));
  // Each capture falls between two inputs: 65 after RIGHT is released at 60 and before the first Z
  // at 70, 140 after the second Z at 110 and before DOWN at 150, 190 thirty frames after the last
  // Z. Moving an input means moving its captures too.
  const auto before = dir.Path() / "before.png", choice = dir.Path() / "choice.png", after = dir.Path() / "after.png";
  const RunResult r = RunHeadless("--frames 200 --input " + game.PathOf("input.txt").string() + " --capture 65:" +
                                      before.string() + " --capture 140:" + choice.string() + " --capture 190:" +
                                      after.string() + " " + game.Root().string(),
                                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  EXPECT_EQ(PixelsOf(before, kChoiceSkin), 0);
  EXPECT_GT(PixelsOf(choice, kChoiceSkin), 5000) << "the choice window shows";
  EXPECT_EQ(PixelsOf(after, kChoiceSkin), 0) << "and closes once a row is chosen";
}

TEST(DemoGame, PackedIntoAnArchiveItDrawsEveryFrameAsTheLooseGameDoes) {
  narv::test::TempDir dir;
  std::string error;
  narv::fixture::GameFolderWriter loose(dir.Path() / "loose"), packed(dir.Path() / "packed");
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, loose, &error)) << error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, packed, &error)) << error;
  // Packs the folder Data into Data.narv and removes the loose files; were they left, the packed
  // run could draw from them and the comparison would prove nothing.
  ASSERT_TRUE(narv::fixture::WriteDescription("archive Data.narv <<END\nfrom Data\nremove\ncompress both\nEND\n",
                                              packed, &error))
      << error;
  ASSERT_FALSE(fs::exists(packed.PathOf("Data"))) << "only the archive is left";
  // The script lies outside both game folders, so the two runs replay the very same input.
  const std::string input = (dir.Path() / "input.txt").string();
  std::ofstream(input) << "10 key RIGHT down\n60 key RIGHT up\n70 tap Z\n110 tap Z\n";
  // The walk, the greeting with its page cursor, the choice window with its
  // skin and cursor.
  const int frames[] = {30, 90, 140};
  // Both runs capture into one folder; the name prefix keeps them apart, as in loose90.png and
  // packed90.png.
  auto run = [&](const narv::fixture::GameFolderWriter& game, const std::string& name) {
    std::string args = "--frames 150 --input " + input;
    for (int f : frames) args += " --capture " + std::to_string(f) + ":" + (dir.Path() / (name + std::to_string(f) + ".png")).string();
    return RunHeadless(args + " " + game.Root().string(), dir);
  };
  const RunResult a = run(loose, "loose"), b = run(packed, "packed");
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(b.err.find("report:"), std::string::npos) << b.err;
  for (int f : frames) {
    const auto one = narv::test::ReadPngPixels(dir.Path() / ("loose" + std::to_string(f) + ".png"));
    const auto two = narv::test::ReadPngPixels(dir.Path() / ("packed" + std::to_string(f) + ".png"));
    ASSERT_FALSE(one.rgb.empty()) << f;
    // Must stop the test on a mismatch, as the loop below indexes both buffers by the first one's
    // size.
    ASSERT_EQ(one.rgb.size(), two.rgb.size()) << f;
    int differ = 0;
    // Adds up the differences so that a bad frame gives one failure with a count, not one per
    // entry.
    for (size_t i = 0; i < one.rgb.size(); ++i) differ += one.rgb[i] != two.rgb[i];
    EXPECT_EQ(differ, 0) << "frame " << f;
  }
  // Two frames that both lacked the window would still be equal, so its skin is looked for
  // separately.
  EXPECT_GT(PixelsOf(dir.Path() / "packed140.png", kChoiceSkin), 5000) << "the choice window's skin shows";
}

}  // namespace
