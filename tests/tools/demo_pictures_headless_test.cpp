// The demo game's pictures: the title card at the start and the frame the
// villager's messages are shown in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

using narv::test::FramePixels;
using narv::test::ReadPngPixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

constexpr uint32_t kGrass = 0x4CA040;
constexpr uint32_t kCardPlate = 0x3A2A1A, kCardRim = 0xC8A040;
constexpr uint32_t kFrameRim = 0xD8D0B8, kFrameInside = 0x182848;

TEST(DemoGame, ShowsATitleCardAndFramesTheVillagersMessages) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  // Walk up to the villager and talk to the end: the greeting, the choice
  // ("South") and the answer.
  ASSERT_TRUE(game.Text("input.txt", "10 key RIGHT down\n60 key RIGHT up\n70 tap Z\n110 tap Z\n150 tap DOWN\n"
                                     "160 tap Z\n200 tap Z\n"));
  const fs::path before = dir.Path() / "before.png", talk = dir.Path() / "talk.png", after = dir.Path() / "after.png";
  const RunResult r = RunHeadless("--frames 250 --input " + game.PathOf("input.txt").string() + " --capture 65:" +
                                      before.string() + " --capture 100:" + talk.string() + " --capture 245:" +
                                      after.string() + " " + game.Root().string(),
                                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  const FramePixels b = ReadPngPixels(before), t = ReadPngPixels(talk), a = ReadPngPixels(after);
  ASSERT_FALSE(b.Empty());
  ASSERT_FALSE(t.Empty());
  ASSERT_FALSE(a.Empty());

  // The card is a 300 x 72 plate centred at (320, 168).
  EXPECT_EQ(b.At(180, 140), kCardPlate);
  EXPECT_EQ(b.At(171, 168), kCardRim);
  EXPECT_EQ(a.At(180, 140), kGrass) << "the card has faded out";

  // The frame stands from (6, 294) to (634, 472) behind the message text.
  EXPECT_NE(b.At(7, 380), kFrameRim) << "no frame before the talk";
  EXPECT_EQ(t.At(7, 380), kFrameRim);
  EXPECT_EQ(t.At(632, 300), kFrameRim);
  EXPECT_EQ(t.At(30, 450), kFrameInside);
  EXPECT_NE(a.At(7, 380), kFrameRim) << "and none once the talk has ended";
}

}  // namespace
