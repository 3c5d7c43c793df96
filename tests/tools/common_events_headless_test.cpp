// A damaged common-event file ends the game, run as a player would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/hand_bytes.h"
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

// CommonEvent.dat written out by hand: a plain UTF-8 header, the version
// byte, one record "first" whose first section ends with `marker` (a second
// section of empty lists follows unless the marker ends the record), and
// the closing byte.
std::string HandCommonEvents(uint8_t version, int32_t count, uint8_t marker) {
  narv::test::HandBytes b;
  b.b = {0, 'N', 0, 0, 'A', 'R', 'U', 'V', 'C', 0};
  b.U8(version);
  b.I32(count);
  b.U8(1).I32(0).U8(0).I32(2'000'000).I32(0).U8(0).U8(0);  // section 1 up to the name
  b.Text32("first");
  b.I32(2);
  b.U8(1).I32(103).U8(0).U8(0).U8(0);  // a comment without text
  b.U8(1).I32(0).U8(0).U8(0).U8(0);    // the last command
  b.I32(0);                            // no byte list, no text D
  b.U8(marker);
  if (marker != 0x8E) {
    for (int i = 0; i < 5; ++i) b.I32(0);
    b.U8(0x8F);
  }
  b.U8(0x90);
  return std::string(b.b.begin(), b.b.end());
}

TEST(DamagedCommonEvents, EveryFailedLoadEndsWithAFailureCodeAfterItsBox) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no CommonEvent.dat
    bool removeStartMap;
    int code;
    const char* shown;    // a text on standard error
    const char* notShown;
  };
  const Case cases[] = {
      {"0x90 after the first section", HandCommonEvents(0xC9, 1, 0x90), false, 0, nullptr, "バージョンが違う"},
      {"0x8F after the first section", HandCommonEvents(0xC9, 1, 0x8F), false, 0, nullptr, "バージョンが違う"},
      {"no file", "", false, 1, "コモンイベントデータの読み込みに失敗しました", nullptr},
      {"more records than bytes", HandCommonEvents(0xC9, 500'000, 0x8E), false, 1, "が破損しています", nullptr},
      {"an unknown version byte", HandCommonEvents(0x91, 1, 0x8E), false, 1, "バージョンが違う", nullptr},
      {"no start map", HandCommonEvents(0xC9, 1, 0x8E), true, 1, "がありません", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteMinimalDatabases(game));
    ASSERT_TRUE(narv::fixture::WriteDescription("gamedat Data/BasicData/Game.dat <<END\noption 20 0\nEND\n", game,
                                                &error))
        << error;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(game.Text("Data/BasicData/CommonEvent.dat", c.bytes));
    }
    if (c.removeStartMap) fs::remove(game.PathOf("Data/MapData/Map000.mps"));
    const RunResult r = RunHeadless("--frames 30 " + game.Root().string(), dir);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.shown) {
      EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    }
    if (c.notShown) {
      EXPECT_EQ(r.err.find(c.notShown), std::string::npos) << r.err;
    }
  }
}

}  // namespace
