// The demo game's save stone: the hero saves there, as a player would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoGame, TheHeroSavesAtTheStone) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  // Down to the stone and talk; the decide key then picks "Save here"
  // once the choice is open, and closes the stone's answer.
  ASSERT_TRUE(game.Text("input.txt", "10 key DOWN down\n60 key DOWN up\n70 tap Z\n480 tap Z\n560 tap Z\n620 tap Z\n"
                                     "1100 tap Z\n1180 tap Z\n"));
  const narv::test::RunResult r =
      RunHeadless("--frames 1250 --input " + game.PathOf("input.txt").string() + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  ASSERT_TRUE(fs::exists(game.PathOf("Save/SaveData01.sav")));
  EXPECT_GT(fs::file_size(game.PathOf("Save/SaveData01.sav")), 100u);
  for (const auto& e : fs::directory_iterator(game.PathOf("Save"))) {
    EXPECT_EQ(e.path().filename().string(), "SaveData01.sav") << "nothing else is left in the folder";
  }
}

}  // namespace
