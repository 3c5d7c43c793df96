// The debug window on a real X server of the test's own (no window
// manager): it opens beside the game window, leaves the game the keyboard,
// and after its save button the game's confirmation box is answered with
// the game's keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "platform/testing_dialog.h"
#include "shell/debug_window.h"
#include "shell/error_reporter.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/game_state.h"
#include "support/desktop.h"
#include "support/xvfb_display.h"

namespace narv {
namespace {

namespace fs = std::filesystem;
namespace probe = platform::sdl_probe;

constexpr int kScReturn = 40;  // SDL's scancode of the Return key

class DebugWindowOnX : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(x_.Ok()) << x_.Error();
    test::UseSdlOnX();
    // The saved log is opened with the desktop's opener: none here.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", dir_.Path().c_str(), 1);
    InstallErrorReporter();
    SvcSetCurrentDirectory(game_.Root().c_str());
    g_Shell.exeFolder = game_.Root().string() + "/";
    DxSetGraphMode(640, 480, 32, 60);
    ASSERT_EQ(DxInit(), 0);
    g_GameStateBlock.RunState = 1;
    g_Shell.alwaysRun = 1;
    DxSetAlwaysRun(1);
  }
  void TearDown() override {
    PlatformTest_SetPresentHook(nullptr);
    DebugWindow::Close();
    setenv("PATH", savedPath_.c_str(), 1);
    test::UseHeadless();
    ShellTest::TearDown();
  }
  // Lets the server's answers come in: a few pumps a little apart.
  static void Settle() {
    for (int i = 0; i < 10; ++i) {
      DxProcessMessages();
      DxWait(10);
    }
  }
  // The window with the keyboard once a change asked for has had time to
  // arrive.
  static int FocusSettledOn(int wanted) {
    int focus = probe::KeyboardFocus();
    for (int i = 0; i < 50 && focus != wanted; ++i) {
      DxWait(5);
      focus = probe::KeyboardFocus();
    }
    return focus;
  }
  test::XvfbDisplay x_;
  std::string savedPath_;
};

TEST_F(DebugWindowOnX, OpensBesideTheGameAndTheSaveButtonGivesTheKeyboardBack) {
  Settle();
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(SvcMainWindowRect(&left, &top, &right, &bottom), 0);
  ASSERT_LT(right + 2, 1920 - 200) << "room on the monitor beside the game window";
  DebugWindow::Open();
  Settle();
  int x = 0, y = 0;
  ASSERT_TRUE(probe::DialogPosition(&x, &y));
  EXPECT_EQ(x, right + 2) << "beside the game window, not under it";
  EXPECT_EQ(y, top);
  EXPECT_EQ(FocusSettledOn(probe::kFocusGame), probe::kFocusGame) << "the game keeps the keyboard";

  // Clicking the button gives the dialog the focus first.
  ASSERT_TRUE(probe::FocusDialogAsAClickWould());
  ASSERT_EQ(FocusSettledOn(probe::kFocusDialog), probe::kFocusDialog);
  int focusAtBox = -1;
  PlatformTest_SetPresentHook([&](int) {
    if (focusAtBox != -1) return;
    // The confirmation box is on the screen: the author presses Return
    // where the keyboard goes. When that is not the game the box would wait
    // for good, so the window is closed instead.
    focusAtBox = FocusSettledOn(probe::kFocusGame);
    probe::PushKeyToFocus(kScReturn);
    if (focusAtBox != probe::kFocusGame) probe::PushQuit();
  });
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(probe::ReadDialog(&px, &w, &h));
  ASSERT_TRUE(probe::PushDialogClick(w - 50, h - 18));
  DxProcessMessages();

  EXPECT_TRUE(fs::exists(game_.PathOf("DebugLog.txt")));
  EXPECT_EQ(focusAtBox, probe::kFocusGame) << "the confirmation hears the game's keys";
  EXPECT_EQ(g_GameStateBlock.RunState, 1) << "Return answered the box and the game goes on";
  EXPECT_EQ(FocusSettledOn(probe::kFocusGame), probe::kFocusGame);
}

}  // namespace
}  // namespace narv
