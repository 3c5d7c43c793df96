/*
 * Checks how the game's numbers for screen size, tile size, frame rate and scaling become run
 * settings and platform options. The DisplaySetUp tests put values straight into the global game
 * data, ini and shell state, call one half of the display set-up, and read the results back from
 * g_RunSettings and the platform state. The first half settles the sizes, the step, the colour
 * bits and the filter; the second settles window mode, monitor and back end. The DisplayStartUp
 * test writes a Game.dat and runs the whole game instead, so the same numbers also pass through
 * the file before a captured frame is measured.
 */
#include "shell/display_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "fixture/data_file_writer.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "shell/game_ini.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/run_settings.h"

namespace narv {
namespace {

using narv::platform::State;

// The distance is the difference in width plus the difference in height: from 900 x 700, 960 x 720
// is 60 + 20 = 80 away and 1024 x 768 is 124 + 68 = 192. As a tie goes to the earlier size,
// reordering the snap sizes can change a result.
TEST(SnapSizes, TheNearestSizeWinsAndTheEarlierOneATie) {
  struct Case {
    int w, h;
    ScreenSize want;
    const char* why;
  } cases[] = {
      {900, 700, {960, 720}, "80 beats 1024 x 768 (192) and 800 x 600 (200)"},
      {852, 480, {854, 480}, "2 beats 4"},
      {851, 480, {848, 480}, "both 3: the earlier"},
      {320, 240, {320, 240}, "a snap size is its own nearest"},
      {1280, 720, {1280, 720}, "the last size"},
      {100, 100, {320, 240}, "below every size"},
      {1920, 1440, {1280, 960}, "above every size"},
      {1000, 560, {1024, 576}, "40 beats 960 x 540 (60)"},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestSnapSize(c.w, c.h), c.want) << c.w << "x" << c.h << ": " << c.why;
}

// Runs the two halves of the set-up without a game, on globals that each test fills in itself.
class DisplaySetUp : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The reset on both sides of a test keeps a value left in the globals, such as a tile size,
    // from deciding the next test.
    ResetAllSubsystems();
  }
  void TearDown() override {
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  // Fills the three numbers the screen size comes from: option byte 21 turns snapping on from 1
  // upwards, settings 16 and 17 are width and height.
  static void Screen(int option21, int w, int h) {
    g_BasicData.optionBytes[21] = static_cast<int8_t>(option21);
    g_BasicData.settings[16] = static_cast<int16_t>(w);
    g_BasicData.settings[17] = static_cast<int16_t>(h);
  }
};

// Snapping comes before doubling: 330 x 250 with option 3 first becomes 320 x 240, and that size
// is then drawn as 640 x 480 at scale 2.
TEST_F(DisplaySetUp, ScreenSizeScaleAndSnapping) {
  struct Case {
    int option21, w, h;
    int screenW, screenH, scale;
    const char* why;
  } cases[] = {
      {0, 320, 240, 640, 480, 2, "a 320 x 240 game is doubled"},
      {1, 900, 700, 960, 720, 1, "snapped"},
      {0, 900, 700, 900, 700, 1, "no snapping"},
      {3, 330, 250, 640, 480, 2, "snapped to 320 x 240, then doubled"},
      {-1, 900, 700, 900, 700, 1, "a negative byte is not 1 or more"},
      {1, 1280, 720, 1280, 720, 1, "already a snap size"},
  };
  for (const Case& c : cases) {
    Screen(c.option21, c.w, c.h);
    SetUpDisplayFirstHalf();
    EXPECT_EQ(g_RunSettings.screenWidth, c.screenW) << c.why;
    EXPECT_EQ(g_RunSettings.screenHeight, c.screenH) << c.why;
    EXPECT_EQ(g_RunSettings.screenScale, c.scale) << c.why;
    // Asked of the platform as well, since the run settings alone would not show that the graph
    // mode was set to the same size.
    int w = 0, h = 0, bits = 0;
    DxGetGraphMode(&w, &h, &bits);
    EXPECT_EQ(w, c.screenW) << c.why;
    EXPECT_EQ(h, c.screenH) << c.why;
    EXPECT_EQ(g_BasicData.Setting(16), c.w) << "the numbered settings keep the game's size: " << c.why;
    EXPECT_EQ(g_BasicData.Setting(17), c.h) << c.why;
  }
  EXPECT_TRUE(State().options.resizable);
  EXPECT_TRUE(State().options.fitToWindow);
}

// The step comes out as 60 divided by the rate in whole numbers, with the rate held between 1 and
// 60: 7 gives 60 / 7 = 8, 0 and -5 count as 1 and give 60, 127 counts as 60 and gives 1.
TEST_F(DisplaySetUp, FrameStepTileSizeColourBitsAndScalingFilter) {
  struct FrameCase {
    int rate, step;
  } frames[] = {{30, 2}, {0, 60}, {7, 8}, {60, 1}, {-5, 60}, {1, 60},
                {61, 1}, {127, 1}};  // above 60 the step would be 0 and no wait would end
  for (const FrameCase& c : frames) {
    g_BasicData.optionBytes[4] = static_cast<int8_t>(c.rate);
    SetUpDisplayFirstHalf();
    EXPECT_EQ(g_RunSettings.frameStep, c.step) << "frame rate " << c.rate;
  }

  // This has to stand before the tile cases: the set-up has run several times by now, but with the
  // tile byte untouched.
  EXPECT_EQ(g_RunSettings.tileSize, 32) << "the default game";
  // The order of the rows matters, because nothing is reset between them: 24 expects 16 only since
  // the row before it set 16, and 0 expects the 40 of its predecessor.
  struct TileCase {
    int byte, tile;
  } tiles[] = {{16, 16}, {24, 16}, {48, 48}, {40, 40}, {0, 40}, {32, 32}, {-16, 32}};
  for (const TileCase& c : tiles) {
    g_BasicData.optionBytes[0] = static_cast<int8_t>(c.byte);
    SetUpDisplayFirstHalf();
    EXPECT_EQ(g_RunSettings.tileSize, c.tile) << "byte " << c.byte << ": other values keep the tile size before";
  }

  // A 24-bit desktop gets a 32-bit graph mode; 16 and 32 are taken as they are.
  struct BitsCase {
    int depth, bits;
  } depths[] = {{16, 16}, {24, 32}, {32, 32}};
  for (const BitsCase& c : depths) {
    g_Shell.desktopColorDepth = c.depth;
    SetUpDisplayFirstHalf();
    int bits = 0;
    DxGetGraphMode(nullptr, nullptr, &bits);
    EXPECT_EQ(bits, c.bits) << "desktop " << c.depth;
  }

  // The byte and the platform's mode run opposite ways: 1 gives mode 0, while 0 and 2 both give
  // mode 1.
  struct FilterCase {
    int byte, mode;
  } filters[] = {{1, 0}, {0, 1}, {2, 1}};
  for (const FilterCase& c : filters) {
    g_BasicData.optionBytes[18] = static_cast<int8_t>(c.byte);
    SetUpDisplayFirstHalf();
    EXPECT_EQ(State().options.fullScreenScaling, c.mode) << "byte 18 = " << c.byte << ": 0 smooth, 1 nearest";
  }
}

// The map, the windows and the pictures divide by the scale, the tile size
// and the frame step as the run settings hold them, without a check of
// their own: no byte of the game's data makes one of them 0.
TEST_F(DisplaySetUp, NoGameDataLeavesTheScaleTileSizeOrFrameStepBelowOne) {
  // The counter is an int because an int8_t could not pass 127 to end the loop. One value serves
  // as frame rate and tile byte at once, as the two results are checked separately.
  for (int byte = -128; byte <= 127; ++byte) {
    g_BasicData.optionBytes[4] = static_cast<int8_t>(byte);  // the frame rate
    g_BasicData.optionBytes[0] = static_cast<int8_t>(byte);  // the tile size
    for (const int size : {0, -1, 320, 240}) {
      // The low bit turns snapping on for odd bytes, so every size is tried both ways. 320 gets
      // the height 240 to reach the doubling; the other sizes are square.
      Screen(byte & 1, size, size == 320 ? 240 : size);
      SetUpDisplayFirstHalf();
      EXPECT_GE(g_RunSettings.frameStep, 1) << "frame rate " << byte;
      EXPECT_GE(g_RunSettings.tileSize, 1) << "tile byte " << byte;
      EXPECT_GE(g_RunSettings.screenScale, 1) << "size " << size;
    }
  }
}

// Window mode 1 is the windowed one. Only together with a depth of 24 does it bring up the box and
// turn into 0; at 16 or 32 bits it stays.
TEST_F(DisplaySetUp, TheWindowSettingOnA24BitDesktopStartsInFullScreen) {
  narv::test::TempDir dir;
  // WriteGameIni below puts its Game.ini into this folder, so the folder must be set before the
  // cases run.
  SvcSetExeFolder(dir.Str());
  struct Case {
    int depth, windowMode;
    bool box;
    int afterMode;
    bool windowed;
  } cases[] = {
      {24, 1, true, 0, false},
      {24, 0, false, 0, false},
      {24, 2, false, 2, false},  // another full-screen value stays as it is
      {32, 1, false, 1, true},
      {16, 1, false, 1, true},
  };
  for (const Case& c : cases) {
    // Clears the message box count, so that the second case can expect 0 after the first has shown
    // a box.
    PlatformTest_Reset();
    g_Shell.desktopColorDepth = c.depth;
    g_RunSettings.windowMode = c.windowMode;
    testing::internal::CaptureStderr();
    SetUpDisplaySecondHalf();
    testing::internal::GetCapturedStderr();
    const auto box = PlatformTest_LastMessageBox();
    EXPECT_EQ(box.count, c.box ? 1 : 0) << c.depth << "/" << c.windowMode;
    EXPECT_EQ(g_RunSettings.windowMode, c.afterMode) << c.depth << "/" << c.windowMode;
    EXPECT_EQ(PlatformTest_WindowState().windowed, c.windowed) << c.depth << "/" << c.windowMode;
    if (c.box) {
      EXPECT_EQ(box.caption, LocalizeMessage("画面モード調整"));
      EXPECT_EQ(box.text, LocalizeMessage("24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。"
                                          "\r\n強制的に全画面で起動します。"));
      EXPECT_EQ(box.buttons, kSvcButtonsOk);
      ASSERT_EQ(WriteGameIni(0, 0), 1);
      EXPECT_NE(narv::test::ReadFile(dir.Path() / "Game.ini").find("WindowModeFlag=0\r\n"), std::string::npos)
          << "the next write stores full screen";
    }
  }
  SvcSetExeFolder("");
}

// The ini counts monitors from 1 and the platform from 0, so 2 becomes index 1. Zero and negative
// numbers become -1, and then the rectangle of the monitor under the cursor is stored.
TEST_F(DisplaySetUp, MonitorByNumberOrUnderTheCursorAndTheOlderBackEnd) {
  g_GameIni.displayNumber = 2;
  SetUpDisplaySecondHalf();
  EXPECT_EQ(State().options.displayIndex, 1);
  EXPECT_EQ(g_Shell.monitorRect.right, 0) << "a monitor by number leaves the rectangle alone";
  EXPECT_EQ(g_Shell.monitorRect.bottom, 0);
  EXPECT_FALSE(State().options.olderBackend);

  for (int number : {0, -3}) {
    g_GameIni.displayNumber = number;
    // Emptied first, or the pass for -3 would succeed on the rectangle that the pass for 0 left.
    g_Shell.monitorRect = MonitorRect();
    SetUpDisplaySecondHalf();
    EXPECT_EQ(State().options.displayIndex, -1) << number;
    EXPECT_EQ(g_Shell.monitorRect.left, 0) << number;
    EXPECT_EQ(g_Shell.monitorRect.top, 0) << number;
    EXPECT_EQ(g_Shell.monitorRect.right, 1920) << "the headless desktop holds the cursor: " << number;
    EXPECT_EQ(g_Shell.monitorRect.bottom, 1080) << number;
  }

  g_GameIni.oldDirectXUse = 1;
  SetUpDisplaySecondHalf();
  EXPECT_TRUE(State().options.olderBackend);
}

// The whole start-up, with Game.dat written as the editor writes it.
class DisplayStartUp : public narv::test::ShellTest {
 protected:
  // Takes the same numbers as Screen, plus the frame rate, but encodes them into the file that the
  // start-up reads; it must therefore be called before RunGame.
  void WriteGame(int option21, int w, int h, int frameRate) {
    fixture::BasicDataFile basic;
    basic.optionBytes[20] = 1;
    basic.optionBytes[21] = static_cast<int8_t>(option21);
    basic.optionBytes[4] = static_cast<int8_t>(frameRate);
    basic.settings[16] = static_cast<int16_t>(w);
    basic.settings[17] = static_cast<int16_t>(h);
    ASSERT_TRUE(game_.Bytes("Data/BasicData/Game.dat", fixture::EncodeBasicData(basic)));
  }
};

// The expected steps are 60 / 60 = 1, 60 / 30 = 2 and 60 / 20 = 3.
TEST_F(DisplayStartUp, TheCapturedFrameHasTheDrawingScreensSize) {
  struct Case {
    int option21, w, h, frameRate;
    int frameW, frameH, frameStep;
  } cases[] = {
      {1, 320, 240, 60, 640, 480, 1},
      {1, 900, 700, 30, 960, 720, 2},
      {1, 800, 600, 20, 800, 600, 3},
  };
  for (const Case& c : cases) {
    StartCase();
    WriteGame(c.option21, c.w, c.h, c.frameRate);
    const std::string png = (dir_.Path() / "frame.png").string();
    // Starts at 0, a step that no case expects, so a callback that never ran fails the comparison.
    int stepDuringPlay = 0;
    // Has to be set before RunGame, which calls it while the game is playing; the picture and the
    // step are both taken at that moment.
    duringPlay_ = [&] {
      stepDuringPlay = g_RunSettings.frameStep;
      PlatformTest_SaveFrontBufferPng(png.c_str());
    };
    const auto r = RunGame("", 1);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const auto info = narv::test::ReadPngHeader(png);
    ASSERT_TRUE(info.ok) << c.w << "x" << c.h;
    EXPECT_EQ(info.width, c.frameW) << c.w << "x" << c.h;
    EXPECT_EQ(info.height, c.frameH) << c.w << "x" << c.h;
    EXPECT_EQ(stepDuringPlay, c.frameStep) << "frame rate " << c.frameRate;
  }
}

}  // namespace
}  // namespace narv
