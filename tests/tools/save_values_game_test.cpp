// Headless games that write values into saves and read values out of them
// with the value commands: a value written just before the end reaches the
// next start, a damaged save that cannot be renamed aside is never written
// over, and a save that cannot be written is reported once, not retried
// every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The minimal game with the events of `text`.
bool WriteValueGame(narv::fixture::GameFolderWriter& game, const std::string& text, std::string* error) {
  return narv::fixture::WriteMinimalGame(game) && narv::fixture::WriteDescription(text, game, error);
}

TEST(SaveValuesGame, AValueWrittenJustBeforeTheGameEndsIsInTheSaveAtTheNextStart) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(WriteValueGame(game, kGame, &error)) << error;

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

TEST(SaveValuesGame, ADamagedSaveThatCannotBeRenamedAsideIsNeverWrittenOver) {
  // A name of 254 bytes: with ".broken" after it the name is too long for
  // the file system, so the damaged file cannot be moved aside.
  const std::string name = "Damaged" + std::string(254 - 7, 'd');
  // Started by itself once: V1 is written into the save named by S2, then
  // read back from it into V2; the game runs on, flushing every frame.
  const std::string gameText = R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event write into the damaged save
start 1 2
condition 2000000 0
cmd 121 2000000 1 0 0
cmd 122 3000002 0 0 : )GAME" + name + R"GAME(
cmd 121 2000001 77 0 0
cmd 222 2000001 3000002 2000003
cmd 121 2000002 5 0 0
cmd 221 2000002 3000002 2000003
cmd 122 3000001 0 0 : \v[2]
cmd 122 3000001 1536 0 : result.txt
END
)GAME";
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(WriteValueGame(game, gameText, &error)) << error;
  // 3,000 bytes that no loader takes for a save: the start marker is wrong.
  std::vector<char> damaged(3000);
  for (size_t i = 0; i < damaged.size(); ++i) damaged[i] = static_cast<char>(i * 7 % 251);
  {
    std::ofstream out(game.PathOf(name), std::ios::binary);
    out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
  }

  const narv::test::RunResult r = narv::test::RunHeadless("--frames 60 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string kept = narv::test::ReadFile(game.PathOf(name));
  EXPECT_EQ(kept, std::string(damaged.begin(), damaged.end())) << "the damaged file is left as it was";
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")), "0") << "nothing was stored for the read";
  // The load says the file keeps its name, not that a .broken file took
  // its place; the write is refused with its own report.
  EXPECT_EQ(Count(r.err, "is damaged, but the file could not be renamed"), 1u) << r.err;
  EXPECT_EQ(Count(r.err, "replaced with a .broken file"), 0u) << r.err;
  EXPECT_EQ(Count(r.err, "could not be read and was left as it is"), 1u) << r.err;
  size_t named = 0;
  for (const auto& e : fs::directory_iterator(game.Root())) named += e.path().filename().string().starts_with("Damaged");
  EXPECT_EQ(named, 1u) << "no copy, temporary or renamed file beside it";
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
  ASSERT_TRUE(WriteValueGame(game, kFolderGame, &error)) << error;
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
