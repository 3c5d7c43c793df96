// Shift+F11 in test play switches the display however quickly it is typed:
// a Shift let go after F11 went down, before the game read the keys, still
// counts as held for that press. The switch takes a full screen to a
// window, which the shut-down writes to Game.ini; plain F11 reads the
// edited files again instead and leaves the full screen.
#include <gtest/gtest.h>

#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

TEST(TestPlayKeys, AQuickShiftF11SwitchesTheDisplay) {
  struct Case {
    const char* script;
    const char* windowMode;
    const char* what;
  } cases[] = {
      {"30 key SHIFT down\n30 key F11 down\n30 key SHIFT up\n31 key F11 up\n", "WindowModeFlag=1",
       "Shift down, F11 and Shift up in one frame"},
      {"29 key SHIFT down\n30 key F11 down\n30 key SHIFT up\n30 key F11 up\n", "WindowModeFlag=1",
       "Shift read down a frame before, F11 and Shift up in the next"},
      {"30 tap F11\n", "WindowModeFlag=0", "F11 alone reloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
    ASSERT_TRUE(game.Text("Game.ini", "[DEFAULT]\r\nStart=0\nSoftModeFlag=0\nWindowModeFlag=0\nFrameSkip=0\n"));
    ASSERT_TRUE(game.Text("input.txt", c.script));
    const narv::test::RunResult r = narv::test::RunHeadless(
        "--frames 40 --input " + game.PathOf("input.txt").string() + " " + game.Root().string() + " Test_Of_Main", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string ini = narv::test::ReadFile(game.PathOf("Game.ini"));
    EXPECT_NE(ini.find(c.windowMode), std::string::npos) << ini;
  }
}

}  // namespace
