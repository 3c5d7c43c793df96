// Headless games that write values into saves and read values out of them
// with the value commands: a value written just before the end reaches the
// next start, and a save that cannot be written is reported once, not
// retried every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

// Started by itself: V5 and V6 are read from save slot 1 before anything
// is written (the value and system value 24, whether the save exists),
// then V1 is written into the save's V3 and read back into V2. The three
// go into result.txt and the game ends at once, in the frame of the write.
constexpr const char* kGame = R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event values
start 1 2
condition 2000000 0
cmd 221 2000005 1 2000003
cmd 221 2000006 1 9000024
cmd 121 2000001 77 0 0
cmd 222 2000001 1 2000003
cmd 221 2000002 1 2000003
cmd 122 3000001 0 0 : \v[5] \v[6] \v[2]
cmd 122 3000001 1536 0 : result.txt
cmd 175
END
)GAME";

TEST(SaveValuesGame, AValueWrittenJustBeforeTheGameEndsIsInTheSaveAtTheNextStart) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;

  const std::string args = "--frames 300 " + game.Root().string();
  narv::test::RunResult r = narv::test::RunHeadless(args, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")), "0 0 77") << r.err;
  ASSERT_TRUE(fs::exists(game.PathOf("Save/SaveData01.sav")));
  EXPECT_GT(fs::file_size(game.PathOf("Save/SaveData01.sav")), 0u) << "written before the program ended";

  r = narv::test::RunHeadless(args, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")), "77 1 77") << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
}

// How often `text` stands in `all`.
size_t Count(const std::string& all, const std::string& text) {
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

TEST(SaveValuesGame, ASaveThatCannotBeWrittenIsReportedOnceAndNotTriedEveryFrame) {
  // A folder stands where slot 1's file would be. The value written in the
  // first frame cannot reach a file: 700 frames of flushes follow.
  constexpr const char* kFolderGame = R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event write once
start 1 2
condition 2000000 0
cmd 121 2000000 1 0 0
cmd 121 2000001 77 0 0
cmd 222 2000001 1 2000003
END
)GAME";
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(narv::fixture::WriteDescription(kFolderGame, game, &error)) << error;
  fs::create_directories(game.PathOf("Save/SaveData01.sav"));

  const narv::test::RunResult r = narv::test::RunHeadless("--frames 700 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // One report when the value is written (the empty file cannot be made),
  // one when the flush at the end of that frame fails; none after.
  EXPECT_EQ(Count(r.err, "report: Error: The save data could not be saved"), 2u) << r.err;
  EXPECT_TRUE(fs::is_directory(game.PathOf("Save/SaveData01.sav")));
  EXPECT_TRUE(fs::is_empty(game.PathOf("Save/SaveData01.sav")));
}

}  // namespace
