// The system keys in whole games run headless: an input script presses each
// key and the test reads what the window, the screen, the files and the run
// state show afterwards.
#include "shell/hotkeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "pictures/picture_list.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/dx_keys.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "screen/transitions.h"
#include "shell/shell_globals.h"
#include "shell/shell_test_support.h"
#include "shell/debug_window.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

struct Window {
  double scale = 0;
  int style = 0;
  bool maximised = false, windowed = false;
  int mode = 0;
  bool operator==(const Window& o) const {
    return scale == o.scale && style == o.style && maximised == o.maximised && windowed == o.windowed &&
           mode == o.mode;
  }
};

std::ostream& operator<<(std::ostream& out, const Window& w) {
  return out << "{scale " << w.scale << ", style " << w.style << (w.maximised ? ", maximised" : "")
             << (w.windowed ? ", window" : ", full screen") << ", mode " << w.mode << "}";
}

Window WindowNow() {
  const PlatformWindowState s = PlatformTest_WindowState();
  return {s.scaleX, s.style, s.maximized, s.windowed, g_RunSettings.windowMode};
}

std::vector<std::filesystem::path> Screenshots(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("ScreenShot_", 0) == 0) out.push_back(e.path());
  }
  return out;
}

class HotkeysTest : public test::ShellTest {
 protected:
  // Timed input, one event a line, keyed by the frames presented so far.
  void Script(const std::string& text) {
    const auto path = dir_.Path() / "input.txt";
    std::ofstream(path) << text;
    std::string error;
    ASSERT_TRUE(PlatformTest_LoadInputScript(path.c_str(), &error)) << error;
  }

  // The window after every pass, each state once in the order it came.
  std::vector<Window> WindowStatesOfRun(const std::string& commandLine, int passes) {
    std::vector<Window> seen;
    eachPass_ = [&](int) {
      const Window w = WindowNow();
      if (seen.empty() || !(seen.back() == w)) seen.push_back(w);
    };
    const RunResult r = RunGame(commandLine, passes);
    EXPECT_TRUE(r.exited) << r.stderrText;
    return seen;
  }
};

TEST_F(HotkeysTest, F4StepsThroughTheScalesThatFitThenMaximisesThenStartsAgain) {
  // The headless desktop is 1920 x 1080: a 640 x 480 game fits scale 2
  // (1286 x 965) but not scale 3 (1926 x 1445).
  Script("4 tap F4\n10 tap F4\n16 tap F4\n");
  const std::vector<Window> states = WindowStatesOfRun("", 24);
  const std::vector<Window> expected = {
      {1.0, 7, false, true, 1},
      {2.0, 7, false, true, 1},
      {2.0, 2, true, true, 1},
      {1.0, 7, false, true, 1},
  };
  EXPECT_EQ(states, expected);
  EXPECT_EQ(g_Shell.windowMaximised, 0);
}

TEST_F(HotkeysTest, F11MaximisesAWindowAndRestoresItAndLeavesAFullScreen) {
  Script("4 tap F11\n10 tap F11\n");
  EXPECT_EQ(WindowStatesOfRun("", 18), (std::vector<Window>{
                                             {1.0, 7, false, true, 1},
                                             {1.0, 2, true, true, 1},
                                             {1.0, 7, false, true, 1},
                                         }));

  StartCase();
  ASSERT_TRUE(game_.Text("Game.ini", "WindowModeFlag=0\r\n"));
  Script("4 tap F11\n");
  const std::vector<Window> fromFullScreen = WindowStatesOfRun("", 10);
  ASSERT_FALSE(fromFullScreen.empty());
  EXPECT_FALSE(fromFullScreen.front().windowed);
  EXPECT_EQ(fromFullScreen.back(), (Window{1.0, 7, false, true, 1}));
}

TEST_F(HotkeysTest, InTestPlayShiftF11SwitchesTheDisplayAndF11AloneReloadsUnderItsNotice) {
  Script("4 key SHIFT down\n4 tap F11\n6 key SHIFT up\n");
  const std::vector<Window> states = WindowStatesOfRun("Test_Of_Main", 10);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), (Window{1.0, 2, true, true, 1}));

  StartCase();
  Script("4 tap F11\n");
  bool restartRaised = false, clearRaised = false;
  int noticePixels = 0;
  Window window;
  eachPass_ = [&](int) {
    if (!g_GameStateBlock.RestartPending || restartRaised) return;
    // The pass in which F11 was handled: its notice is on screen.
    restartRaised = true;
    clearRaised = g_GameStateBlock.clearAndFlip != 0;
    window = WindowNow();
    const auto shot = dir_.Path() / "notice.png";
    ASSERT_TRUE(PlatformTest_SaveFrontBufferPng(shot.c_str()));
    const test::FramePixels frame = test::ReadPngPixels(shot);
    // The notice's light blue text on the darkened black screen.
    for (const uint32_t p : frame.rgb) {
      const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (r == g && b > r + 10) ++noticePixels;
    }
  };
  const RunResult r = RunGame("Test_Of_Main", 10);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_TRUE(restartRaised);
  EXPECT_TRUE(clearRaised);
  EXPECT_GT(noticePixels, 200);
  EXPECT_EQ(window, (Window{1.0, 7, false, true, 1})) << "F11 alone leaves the display as it is";
}

TEST_F(HotkeysTest, F12ReturnsToTheTitleUnlessTheSettingsTurnItOff) {
  struct Case {
    const char* ini;
    bool returns;
  };
  for (const Case c : {Case{"", true}, Case{"F12_Reset=0\r\n", false}}) {
    StartCase();
    ASSERT_TRUE(game_.Text("Game.ini", c.ini));
    Script("4 tap F12\n");
    bool backToTitle = false, pictureAtTheKey = false, pictureAfter = true;
    eachPass_ = [&](int pass) {
      if (pass == 1) {
        PictureRecord shown;
        shown.Number = 3;
        g_PictureList.Records.push_back(shown);
        g_PictureList.RebuildIndex();
      }
      if (g_GameStateBlock.RunState == 0 && !backToTitle) {
        backToTitle = true;
        pictureAtTheKey = !g_PictureList.Records.empty();
      }
      pictureAfter = !g_PictureList.Records.empty();
    };
    const RunResult r = RunGame("", 12);
    ASSERT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(backToTitle, c.returns) << c.ini;
    EXPECT_EQ(g_Shell.resetHistory, c.returns ? 1 : 0) << c.ini;
    if (c.returns) {
      EXPECT_FALSE(pictureAtTheKey) << "the pictures go with the key, before the reload";
    }
    EXPECT_EQ(pictureAfter, !c.returns) << c.ini;
  }
}

TEST_F(HotkeysTest, F8AlternatesTheCaptionAndF9TogglesTheCursorLock) {
  Script("4 tap F8\n10 tap F8\n16 tap F9\n22 tap F9\n");
  std::vector<int> modes;
  std::vector<bool> confined;
  eachPass_ = [&](int pass) {
    if (pass == 1) {
      g_GameStateBlock.CursorClipEnabled = 1;
      UpdateCursorClip(g_GameStateBlock, 1);
    }
    const int mode = g_GameStateBlock.statusDisplayMode;
    if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    const bool c = PlatformTest_WindowState().cursorConfined;
    if (confined.empty() || confined.back() != c) confined.push_back(c);
  };
  const RunResult r = RunGame("", 30);
  ASSERT_TRUE(r.exited) << r.stderrText;
  // F8 shows the frame rate and then the title again; each F9 asks for
  // the caption anew (-10), which the next frame's status display rebuilds
  // (0).
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 0, -10, 0, -10, 0}));
  EXPECT_EQ(confined, (std::vector<bool>{true, false, true}));
}

// The viewers are modal: they present their own pages inside the pass in
// which the key was pressed, so that pass presents more than one frame.
TEST_F(HotkeysTest, InTestPlayF7AndF9OpenTheViewersAndOutsideTestPlayNeither) {
  struct Case {
    const char* commandLine;
    const char* script;
    bool opens;
  };
  const Case cases[] = {
      {"Test_Of_Main", "4 tap F7\n4+100 tap CTRL\n", true},
      {"Test_Of_Main", "4 tap F9\n4+100 tap Z\n5+100 tap Z\n6+100 tap Z\n7+100 tap Z\n", true},
      {"", "4 tap F7\n4+100 tap CTRL\n", false},
      {"", "4 tap F9\n4+100 tap Z\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + " / " + c.script);
    StartCase();
    Script(c.script);
    int modalFrames = 0, last = -1;
    eachPass_ = [&](int) {
      const int now = PlatformTest_FrameCount();
      if (last >= 0 && now - last > 1) modalFrames += now - last - 1;
      last = now;
    };
    const RunResult r = RunGame(c.commandLine, 20);
    ASSERT_TRUE(r.exited) << r.stderrText;
    if (c.opens) {
      EXPECT_GE(modalFrames, 1) << "the viewer showed its page";
    } else {
      EXPECT_EQ(modalFrames, 0);
    }
  }
}

TEST_F(HotkeysTest, AFullScreenLeftByTheWindowsKeyIsPutBackWhenTheWindowIsActiveAgain) {
  ASSERT_TRUE(game_.Text("Game.ini", "WindowModeFlag=0\r\n"));
  // The Windows key takes the focus away; the full screen comes back when
  // the game has it again.
  Script("4 key 219 down\n6 active 0\n7 key 219 up\n12 active 1\n");
  std::vector<int> recovery;
  std::vector<double> scales;
  eachPass_ = [&](int pass) {
    if (pass == 1) DxSetWindowScale(2.0);
    if (recovery.empty() || recovery.back() != g_Shell.windowsKeyRecovery) recovery.push_back(g_Shell.windowsKeyRecovery);
    const double scale = PlatformTest_WindowState().scaleX;
    if (scales.empty() || scales.back() != scale) scales.push_back(scale);
  };
  const RunResult r = RunGame("", 16);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(recovery, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(scales, (std::vector<double>{2.0, 1.0}));
}

TEST_F(HotkeysTest, F3OpensAndClosesTheDebugWindowInTestPlayOnly) {
  for (const bool testPlay : {true, false}) {
    StartCase();
    Script("4 tap F3\n10 tap F3\n");
    std::vector<bool> open;
    eachPass_ = [&](int) {
      const bool o = DebugWindow::IsOpen();
      if (open.empty() || open.back() != o) open.push_back(o);
    };
    const RunResult r = RunGame(testPlay ? "Test_Of_Main" : "", 16);
    ASSERT_TRUE(r.exited) << r.stderrText;
    // Test play may open the window at start-up; F3 turns it each way.
    ASSERT_FALSE(open.empty());
    if (testPlay) {
      EXPECT_GE(open.size(), 3u);
      EXPECT_NE(open[0], open[1]);
    } else {
      EXPECT_EQ(open, std::vector<bool>{false});
    }
  }
}

TEST_F(HotkeysTest, F2CopiesTheChoiceUnderTheCursorWhenTheSettingsAllowIt) {
  struct Case {
    int f2, clipboard, cursor;
    const char* copied;
  };
  const Case cases[] = {
      {1, 1, 1, "Second"},  // the option under the cursor
      {1, 1, 9, "Tenth"},
      {1, 1, -1, ""},        // no choice shows, no string picture: nothing
      {0, 1, 1, ""},         // the F2 setting off
      {1, 0, 1, ""},         // the clipboard turned off
  };
  for (const Case& c : cases) {
    StartCase();
    g_GameIni.selectedTextToClipBoardF2 = c.f2;
    g_RunSettings.clipBoardUse = c.clipboard;
    auto& m = g_GameStateBlock.message;
    m.ChoiceTexts[0] = "First";
    m.ChoiceTexts[1] = "Second";
    m.ChoiceTexts[9] = "Tenth";
    m.ChoiceResult = c.cursor;
    CopySelectedTextToClipboard();
    EXPECT_EQ(PlatformTest_Clipboard(), c.copied) << c.f2 << c.clipboard << c.cursor;
  }
}

TEST_F(HotkeysTest, F2CopiesTheTopmostVisibleStringPictureUnderThePointer) {
  ASSERT_TRUE(game_.Text("Game.ini", "SelectedText_to_ClipBoard_F2=1\r\n"));
  Script("1 mouse 6 6 0\n6 tap F2\n");
  duringPlay_ = [] {
    const int32_t neutral = kPictureNeutralColour;
    ShowTextPictures(3, 3, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, 0, "Under"});
    ShowTextPictures(5, 5, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, 0, "Over"});
    // Above both, but drawn invisible, and far away from the pointer.
    ShowTextPictures(7, 7, {1, 1, 0, 0, 1, 0, 0, 0, 100, 100, 0, 0, neutral, 0, 0, 0, "Hidden"});
    ShowTextPictures(9, 9, {1, 1, 300, 300, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, 0, "Away"});
  };
  const RunResult r = RunGame("", 12);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(PlatformTest_Clipboard(), "Over");
}

class ScreenshotTest : public HotkeysTest {
 protected:
  void StartCase() override {
    HotkeysTest::StartCase();
    // Grey ground, a blue hero and a red box picture: a frame worth
    // comparing.
    const std::string types = test::MapGameTypes(0, 2, 2, "");
    const std::string game =
        "gamedat Data/BasicData/Game.dat <<END\noption 0 32\noption 1 4\noption 2 4\noption 3 0\noption 5 1\n"
        "option 7 3\noption 8 1\noption 9 0\nstring 7 CharaChip/hero.png\nEND\n"
        "image Data/CharaChip/hero.png <<END\nsize 96 128\nbox 0 0 96 24 2040C0\nbox 0 32 96 24 2040C0\n"
        "box 0 64 96 24 2040C0\nbox 0 96 96 24 2040C0\nEND\n"
        "image Data/MapChip/tiles.png <<END\nsize 256 32\ncell 32 32\ncolours - 808080\nEND\n"
        "tilesets Data/BasicData/TileSetData.dat <<END\nset Plain\nimage 0 MapChip/tiles.png\n" +
        test::TileAttributes(0, 0) + "END\n" +
        "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\ntile 0 0 0 0\nEND\n"
        "database Data/BasicData/SysDataBase <<END\ntype Maps\nfield string file\nfield int bgm\nfield int bgs\n"
        "field int loop\ndata Start\nrow MapData/Start.mps | -2 | -2 | 0\n" +
        types + "END\n" +
        "database Data/BasicData/DataBase <<END\nEND\ndatabase Data/BasicData/CDataBase <<END\nEND\n";
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(game, game_, &error)) << error;
  }

  // Presses Print Screen after pass `pass`; the key is handled in the next
  // pass, whose notice is the frame presented after the one that pass
  // shows, and Enter comes down while the notice waits.
  // Without `dismiss` the window closes at that frame instead: a notice
  // that should not be there then ends the game rather than waiting for
  // ever (no frame is presented while it waits).
  void PressPrintScreenAfter(int pass, int current, bool dismiss) {
    if (current == pass) {
      PlatformTest_KeyDown(kKeyPrintScreen);
      const int at = PlatformTest_FrameCount() + 2;
      Script(dismiss ? std::to_string(at) + " key ENTER down\n" + std::to_string(at + 1) + " key ENTER up\n"
                     : std::to_string(at) + " close\n");
    }
    if (current == pass + 1) PlatformTest_KeyUp(kKeyPrintScreen);
  }
};

TEST_F(ScreenshotTest, PrintScreenWritesThePngOfTheFrameThenWaitsUnderItsNotice) {
  bool dismissed = false;
  eachPass_ = [&](int pass) {
    PressPrintScreenAfter(2, pass, true);
    // Dismissed by the key, the notice asks for the caption anew.
    if (pass == 3) dismissed = g_GameStateBlock.statusDisplayMode == -10;
    if (pass == 6) {
      ASSERT_TRUE(PlatformTest_SaveBackBufferPng((dir_.Path() / "frame.png").c_str()));
    }
  };
  const RunResult r = RunGame("", 8);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(dismissed) << "Enter dismissed the notice and the game went on";

  const auto shots = Screenshots(game_.Root());
  ASSERT_EQ(shots.size(), 1u);
  const std::string name = shots[0].filename().string();
  // "ScreenShot_%d_%02d%02d_%02d_%02d_%02d.png" from the local time.
  EXPECT_EQ(name.size(), std::string("ScreenShot_2000_0101_00_00_00.png").size()) << name;
  const test::FramePixels shot = test::ReadPngPixels(shots[0]);
  const test::FramePixels frame = test::ReadPngPixels(dir_.Path() / "frame.png");
  ASSERT_FALSE(shot.Empty());
  ASSERT_EQ(shot.width, frame.width);
  ASSERT_EQ(shot.height, frame.height);
  EXPECT_EQ(shot.rgb, frame.rgb) << "the screenshot is the frame, without the notice";
  EXPECT_EQ(shot.At(100, 10), 0x808080u);
}

TEST_F(ScreenshotTest, AFailedWriteIsReportedAndNoNoticeWaits) {
  eachPass_ = [&](int pass) {
    // A folder where the file should go makes the write fail.
    if (pass == 2) std::filesystem::create_directory(game_.Root() / ScreenshotFileName());
    PressPrintScreenAfter(2, pass, false);
  };
  const RunResult r = RunGame("", 6);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0);
  const PlatformMessageBox box = PlatformTest_LastMessageBox();
  EXPECT_EQ(box.caption, LocalizeMessage("書き込みエラー"));
  EXPECT_NE(box.text.find("ScreenShot_"), std::string::npos) << box.text;
  for (const auto& p : Screenshots(game_.Root())) EXPECT_TRUE(std::filesystem::is_directory(p)) << p;
  EXPECT_EQ(g_GameStateBlock.statusDisplayMode, 0) << "the caption was rebuilt";
}

TEST_F(ScreenshotTest, AScreenshotIsTakenOnlyWhenTheSettingAllowsIt) {
  ASSERT_TRUE(game_.Text("Game.ini", "ScreenShotFlag=0\r\n"));
  eachPass_ = [&](int pass) { PressPrintScreenAfter(2, pass, false); };
  const RunResult r = RunGame("", 6);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_TRUE(Screenshots(game_.Root()).empty());
}

}  // namespace
}  // namespace narv
