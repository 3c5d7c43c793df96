// The player's message boxes on a real X server of the test's own (no
// window manager): a Japanese game's box is a window of the player's own,
// found by its Japanese title, answered by the keys xdotool presses through
// the server, and written to standard error as well.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"
#include "tools/player_run.h"

namespace {

namespace fs = std::filesystem;

// Whether a window of that name shows (or, with `shows` false, none does)
// within the bound. Names are read as a window manager reads them (UTF-8
// _NET_WM_NAME); xdotool's search matches the legacy name alone.
bool WindowShows(const std::string& name, bool shows = true) {
  const std::string listed = "xdotool search --onlyvisible --name '' getwindowname %@ | grep -qx '" + name + "'";
  return narv::test::CommandSucceedsWithin(shows ? listed : "! " + listed, 60000);
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A game that plays MIDI music, with no soundfont to play it: the game says
// so in a Japanese box before it goes on without music. The player started
// after it runs on SDL, without sound.
void WriteBoxedGame(narv::fixture::GameFolderWriter& game, const fs::path& dir) {
  const std::string description =
      narv::fixture::SmallGameHeadText("Boxed", "option 3 1\n") +
      "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\nfill 1 100000\nfill 2 100000\nEND\n"
      "image Data/MapChip/Tiles.png <<END\nsize 256 32\ncell 32 32\ncolours - 4CA040 D8C078 A0A0A0 8C8C8C "
      "2E7D32 - -\nEND\n" +
      narv::fixture::SmallGameTailText();
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(description, game, &error)) << error;
  setenv("NARV_SOUNDFONT", (dir / "none.sf2").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("NARV_BACKEND");
}

TEST(PlayerBoxOnX, AJapaneseBoxIsOurWindowAndEnterOrEscapeAnswersIt) {
  narv::test::XvfbDisplay x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  ASSERT_TRUE(narv::test::RunCommand("command -v xdotool").Ok()) << "scripts/deps.sh installs xdotool";
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    ASSERT_NO_FATAL_FAILURE(WriteBoxedGame(game, dir.Path()));
    narv::test::PlayerRun player(game.Root().string(), dir.Path() / "stderr.txt");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(WindowShows("初期化失敗")) << "the box, by its title:\n" << player.Err();
    EXPECT_NE(player.Err().find("box: 初期化失敗: 実行ファイルの場所に"), std::string::npos)
        << "its line is on standard error while it shows:\n" << player.Err();
    ASSERT_TRUE(narv::test::RunCommand(std::string("xdotool key ") + key).Ok());
    // Answered, the box goes and the game plays on.
    EXPECT_TRUE(WindowShows("初期化失敗", false)) << "the box is gone";
    EXPECT_TRUE(player.Running()) << player.Err();
    EXPECT_EQ(CountOf(player.Err(), "box: "), 1) << player.Err();
    player.Kill();
  }
}

// Without any font SDL's own box shows in its place, from a process of its
// own that SDL waits for: a close signal still ends the box as Escape
// would, and the game through its shut-down.
TEST(PlayerBoxOnX, ACloseSignalEndsSdlsOwnBoxWithoutFonts) {
  narv::test::XvfbDisplay x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  ASSERT_NO_FATAL_FAILURE(WriteBoxedGame(game, dir.Path()));
  const fs::path conf = dir.Path() / "fonts.conf";
  {
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  }
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  narv::test::PlayerRun player(game.Root().string(), dir.Path() / "stderr.txt");
  unsetenv("FONTCONFIG_FILE");
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(player.WaitForErr("box: ")) << player.Err();
  // SDL's box is a window of its own child process.
  ASSERT_TRUE(narv::test::CommandSucceedsWithin("xdotool search --onlyvisible --name .", 60000))
      << "SDL's box shows\n"
      << player.Err();
  player.Signal(SIGTERM);
  EXPECT_EQ(player.WaitForExit(), 0) << "ended through the shut-down\n" << player.Err();
}

}  // namespace
