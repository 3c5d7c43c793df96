// A damaged common-event file ends the game, run as a player would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

using narv::test::RunHeadless;
using narv::test::RunResult;

// A game whose messages are in `language` (0 Japanese, 1 English) and whose
// common events carry `damage` in their file.
std::string Game(int language, const std::string& damage) {
  return "gamedat Data/BasicData/Game.dat <<END\n"
         "option 20 " + std::to_string(language) + "\n"
         "END\n"
         "commonevents Data/BasicData/CommonEvent.dat <<END\n" + damage +
         "event first\n"
         "cmd 103 : a comment\n"
         "END\n";
}

TEST(DamagedCommonEvents, AreRenamedAndEndTheGameWithItsMessage) {
  struct Case {
    const char* what;
    int language;
    std::string damage;
    std::string message;
  };
  const Case cases[] = {
      {"a plain header with seed bytes and a wrong check byte", 0, "seedbytes 1 0 0\ncheck 7\n",
       "が改竄されたか、破損している可能性があります。"},
      {"a byte changed after scrambling", 1, "scramble 40 2 9\nflip 20\n",
       "may have been tampered with or damaged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteMinimalDatabases(game));
    ASSERT_TRUE(narv::fixture::WriteDescription(Game(c.language, c.damage), game, &error)) << error;
    const fs::path file = game.PathOf("Data/BasicData/CommonEvent.dat");
    const std::string original = narv::test::ReadFile(file);

    RunResult r = RunHeadless("--frames 30 " + game.Root().string(), dir);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("CommonEvent.dat"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(narv::test::ReadFile(file.string() + ".broken"), original);

    // The editor writes the file again; damaged again, it gets the next name.
    ASSERT_TRUE(narv::fixture::WriteDescription(Game(c.language, c.damage), game, &error)) << error;
    r = RunHeadless("--frames 30 " + game.Root().string(), dir);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(fs::exists(file.string() + ".broken"));
    EXPECT_TRUE(fs::exists(file.string() + ".brokenx"));
  }
}

TEST(DamagedCommonEvents, AnIntactFileOfEachFormRuns) {
  for (const std::string damage : {"", "seedbytes 1 0 0\n", "scramble 40 2 9\n", "version 90\n", "version 8F\n"}) {
    SCOPED_TRACE(damage);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    // Game data of an older editor may keep the older common-event forms.
    const std::string description = "gamedat Data/BasicData/Game.dat <<END\nsetting 21 10000\nEND\n"
                                    "commonevents Data/BasicData/CommonEvent.dat <<END\n" + damage +
                                    "event first\nstart 1 2\ncondition 1 1\ncmd 180 10\nEND\n";
    ASSERT_TRUE(narv::fixture::WriteMinimalDatabases(game));
    ASSERT_TRUE(narv::fixture::WriteDescription(description, game, &error)) << error;
    const RunResult r = RunHeadless("--frames 30 " + game.Root().string(), dir);
    EXPECT_EQ(r.code, 0) << r.err;
  }
}

}  // namespace
