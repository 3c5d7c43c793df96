// The test-play picture viewer in the player's window on a real X server of
// the test's own with a window manager, closed by a click as xdotool makes
// it: the press and the release come so close that one pump takes both.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/desktop.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"
#include "tools/player_run.h"

namespace {

namespace fs = std::filesystem;

// A game whose common event counts its frames into count.txt: while a
// modal screen holds the game, the count stands.
std::string CountingGame() {
  return narv::fixture::SmallGameHeadText("Viewer", "",
                                          "event counter\nstart 3\ncmd 121 2000001 1 0 256\n"
                                          "cmd 122 3000002 0 0 : \\v[1]\ncmd 122 3000002 1536 0 : count.txt\n") +
         "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\nfill 1 100000\nfill 2 100000\nEND\n"
         "image Data/MapChip/Tiles.png <<END\nsize 256 32\ncell 32 32\ncolours - 4CA040 D8C078 A0A0A0 8C8C8C "
         "2E7D32 - -\nEND\n" +
         narv::fixture::SmallGameTailText();
}

// Whether, within the bound, the count stands still for a second (the game
// is held) or, with `stands` false, moves on from where it is now.
bool Count(const fs::path& file, bool stands, int boundMs = 30000) {
  std::string before = narv::test::ReadFile(file);
  for (int waited = 0; waited < boundMs; waited += 1000) {
    usleep(1000000);
    const std::string now = narv::test::ReadFile(file);
    if (now.empty()) continue;  // read while it was written
    if (stands ? now == before : (now != before && !before.empty())) return true;
    if (stands || before.empty()) before = now;
  }
  return false;
}

TEST(PlayerViewerOnX, AQuickClickClosesThePictureViewer) {
  narv::test::XvfbDisplay x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  narv::test::WindowManager wm;
  ASSERT_TRUE(wm.Ok()) << wm.Error();
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(CountingGame(), game, &error)) << error;
  ASSERT_TRUE(game.Text("Game.ini", "[DEFAULT]\r\nStart=0\nSoftModeFlag=0\nWindowModeFlag=1\nFrameSkip=0\n"));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("NARV_BACKEND");
  narv::test::PlayerRun player({NARV_PLAYER_BIN, game.Root().string(), "Test_Of_Main"}, dir.Path() / "stderr.txt");
  ASSERT_TRUE(player.Started());
  bool ok = false;
  std::string window;
  for (int i = 0; i < 600 && window.empty() && player.Running(); ++i) {
    window = narv::test::Xdotool("search --onlyvisible --pid " + std::to_string(player.Pid()), &ok);
    if (window.empty()) usleep(100000);
  }
  ASSERT_FALSE(window.empty()) << "the game's window shows\n" << player.Err();
  window = window.substr(0, window.find('\n'));
  const fs::path count = game.PathOf("count.txt");
  ASSERT_TRUE(Count(count, false)) << "the game plays\n" << player.Err();

  narv::test::Xdotool("windowactivate --sync " + window + " mousemove --window " + window + " 100 100", &ok);
  ASSERT_TRUE(ok);
  narv::test::Xdotool("key F7", &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(Count(count, true)) << "the viewer holds the game\n" << player.Err();
  narv::test::Xdotool("click 1", &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(Count(count, false)) << "the click closed the viewer and the game goes on\n" << player.Err();

  player.Signal(SIGTERM);
  EXPECT_EQ(player.WaitForExit(), 0) << player.Err();
}

}  // namespace
