// A headless game that saves, changes its values and loads the save again
// with the save and load command; what it finds afterwards is the saved game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

// A load needs a variable database with a type, as every save of such a
// game holds.
const std::string kStockDatabase = "database Data/BasicData/CDataBase <<END\ntype Stock\nfield int count\nrow 5\nEND\n";

// The first event (V0 = 0) sets V1 and S2, marks V0 = 1, saves into slot 1,
// then changes all three and loads slot 1. The load ends it; the second
// event (V0 = 1, true only in the loaded game) writes what it finds into
// result.txt and ends the game.
const std::string kGame = kStockDatabase + R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event save and change
start 1 2
condition 2000000 0
cmd 121 2000001 11 0 0
cmd 122 3000002 0 0 : as saved
cmd 121 2000000 1 0 0
cmd 220 0 1
cmd 121 2000000 2 0 0
cmd 121 2000001 22 0 0
cmd 122 3000002 0 0 : changed
cmd 220 1 1
cmd 121 2000001 33 0 0
event after the load
start 1 2
condition 2000000 1
cmd 122 3000001 0 0 : \v[0] \v[1] \s[2]
cmd 122 3000001 1536 0 : result.txt
cmd 175
END
)GAME";

TEST(SaveLoadGame, SaveChangeLoadBringsTheSavedValuesBack) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;

  const narv::test::RunResult r = narv::test::RunHeadless("--frames 300 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")), "1 11 as saved") << r.err;
  EXPECT_TRUE(fs::exists(game.PathOf("Save/SaveData01.sav")));
}

// Started with FrameSkip=2, the first event reads the frame skip (system
// value 33) into V1, saves into slot 1 and loads it. The second, true only
// in the loaded game, reads the frame skip again into V2, writes both down
// and ends the game, which writes its settings back into Game.ini.
const std::string kFrameSkipGame = kStockDatabase + R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event save and load
start 1 2
condition 2000000 0
cmd 121 2000001 9000033 0 0
cmd 121 2000000 1 0 0
cmd 220 0 1
cmd 121 2000000 2 0 0
cmd 220 1 1
event after the load
start 1 2
condition 2000000 1
cmd 121 2000002 9000033 0 0
cmd 122 3000001 0 0 : \v[1] \v[2]
cmd 122 3000001 1536 0 : result.txt
cmd 175
END
)GAME";

TEST(SaveLoadGame, TheFrameSkipOfTheSettingsSurvivesALoadAndIsWrittenBack) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(narv::fixture::WriteDescription(kFrameSkipGame, game, &error)) << error;
  ASSERT_TRUE(game.Text("Game.ini", "[DEFAULT]\r\nFrameSkip=2\r\n"));

  const narv::test::RunResult r = narv::test::RunHeadless("--frames 1200 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")), "2 2") << "before the save and after the load";
  const std::string ini = narv::test::ReadFile(game.PathOf("Game.ini"));
  EXPECT_NE(ini.find("FrameSkip=2\r\n"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("FrameSkip=0"), std::string::npos) << ini;
}

}  // namespace
