#include <gtest/gtest.h>

#include "fixture/common_event_writer.h"
#include "fixture/game_folder_writer.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/game_database.h"
#include "commands/event_commands.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/gfx/images.h"
#include "platform/testing.h"
#include "shell/frame_rate.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"
#include "support/test_support.h"
#include "shell/recording_steps.h"

namespace narv {
namespace {

class FrameUpdateTest : public test::PlatformTest {
 protected:
  void SetUp() override { StartCase(); }
  void TearDown() override {
    scene_.reset();
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  // A fresh platform and subsystems, a scene on the map, and the recording steps.
  void StartCase() {
    scene_.reset();
    PlatformTest::SetUp();
    ResetAllSubsystems();
    // A start-up run by an earlier test connects the interpreter to the
    // shell; these cases count the calls of an unconnected frame.
    ResetInterpreterHost();
    g_MapState.currentMapId = 1;
    ASSERT_EQ(DxInit(), 0);
    scene_ = std::make_unique<GameScene>();
    g_GameStateBlock.RunState = 1;
    steps_.clear();
  }

  void SetDataVersion(int version) {
    if (g_BasicData.settings.size() < 16) g_BasicData.settings.resize(16);
    g_BasicData.settings[15] = static_cast<int16_t>(version);
  }

  // The calls of one update, without the drawing part.
  std::vector<std::string> UpdateCalls() {
    std::vector<std::string> calls = steps_.calls();
    const auto draw = std::find(calls.begin(), calls.end(), "ApplyScreenFilter");
    calls.erase(draw, calls.end());
    return calls;
  }

  std::unique_ptr<GameScene> scene_;
  test::RecordingSteps steps_;
};

TEST_F(FrameUpdateTest, OneFrameInTheOrderOfTheDataVersion) {
  const std::vector<std::string> newer = {
      "MapState::Update",
      "Game_Player::Update(0,1)",
      "BackdropLayer::UpdatePanoramaScroll",
      "BackdropLayer::UpdateFogScroll",
      "PollDownload",
      "EventInterpreter::RunFrame",  // the main interpreter
      "EventInterpreter::RunFrame",  // the parallel common event
      "Game_Player::Update(1,0)",
      "GameScene::ApplyTransfer",
      "ChoiceWindow::Update",
      "MessageWindow::Update",
      "UpdatePictures",
      "SoundManager::UpdateFades",
      "UpdateCursorClip",
      "StepEffects",
      "FlushDeferredSaves",
  };
  const std::vector<std::string> older = {
      "MapState::Update",
      "EventInterpreter::RunFrame",
      "EventInterpreter::RunFrame",
      "Game_Player::Update(1,1)",
      "GameScene::ApplyTransfer",
      "ChoiceWindow::Update",
      "MessageWindow::Update",
      "UpdatePictures",
      "SoundManager::UpdateFades",
      "UpdateCursorClip",
      "StepEffects",
      "BackdropLayer::UpdatePanoramaScroll",
      "BackdropLayer::UpdateFogScroll",
      "PollDownload",
      "FlushDeferredSaves",
  };
  struct Case {
    int version;
    const std::vector<std::string>& calls;
  };
  for (const Case& c : {Case{231, newer}, Case{230, older}}) {
    SetDataVersion(c.version);
    g_CommonEvents.resize(1);
    g_MapState.parallelCommonEvents.resize(1);
    g_MapState.parallelCommonEvents[0].interpreters.resize(1);
    // The transfer of the case before asked for a page refresh, which
    // would test the common event's start condition again.
    g_MapState.refreshPending = 0;
    g_GameStateBlock.transfer.pending = 1;
    g_GameStateBlock.transfer.mapId = 1;
    steps_.clear();
    scene_->drawThisFrame = 0;
    scene_->UpdateFrame();
    EXPECT_EQ(steps_.calls(), c.calls) << "data version " << c.version;
  }
}

TEST_F(FrameUpdateTest, ADrawnFrameDrawsBackToFront) {
  g_SystemState.effects.flash.framesLeft = 3;
  g_SystemState.effects.flash.frames = 0;  // a flash without a length must not divide by zero
  scene_->drawThisFrame = 1;
  scene_->drawAccumulator = 1.0f;
  scene_->UpdateFrame();
  std::vector<std::string> calls = steps_.calls();
  calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), "ApplyScreenFilter"));
  const std::vector<std::string> expected = {
      "ApplyScreenFilter", "GameScene::Draw",
      "DrawPictureLayer(-1)",  // the pictures between the lower tiles and the characters
      "ApplyTone",  // the characters' brightness
      "ApplyTone",
      "ApplyScreenFilter",
      "ReloadPictureImagesByName",  // the first drawn frame takes the map capture
      "DrawPictureLayer(0)",   "MessageWindow::Draw",
      "ChoiceWindow::Draw",             "DrawPictureLayer(1)",   "DrawTransition",
      "ApplyScreenFilter",
  };
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(scene_->presentPending, 1);
  EXPECT_EQ(scene_->drawAccumulator, 0.0f);

  steps_.clear();
  g_GameStateBlock.transition.TransitionCapturePending = 1;
  scene_->UpdateFrame();
  calls = steps_.calls();
  calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), "ApplyScreenFilter"));
  EXPECT_EQ(calls, (std::vector<std::string>{"ApplyScreenFilter", "DrawTransition",
                                             "ApplyScreenFilter"}))
      << "a running transfer transition replaces the scene";
}

TEST_F(FrameUpdateTest, UndrawnAndStoppedFrames) {
  struct Case {
    void (*prepare)();
    bool drawn;
    bool windowsUpdated;
    const char* what;
  };
  const Case cases[] = {
      {[] {}, true, true, "a normal frame"},
      {[] { g_GameStateBlock.transition.TransitionScreenHeld = 1; }, false, true, "a frozen screen updates but draws nothing"},
      {[] { g_Shell.gameJustLoaded = 1; }, false, false, "a loaded game stops the frame after the interpreters"},
      {[] { g_GameStateBlock.RunState = -1; }, false, false, "quitting stops at once"},
  };
  for (const Case& c : cases) {
    StartCase();
    SetDataVersion(231);
    c.prepare();
    scene_->drawThisFrame = 1;
    scene_->presentPending = 1;
    g_GameStateBlock.FrameStartMicros[0] = DxGetTickMicros();
    scene_->UpdateFrame();
    const auto& calls = steps_.calls();
    const auto has = [&](const char* name) { return std::find(calls.begin(), calls.end(), name) != calls.end(); };
    EXPECT_EQ(has("GameScene::Draw"), c.drawn) << c.what;
    EXPECT_EQ(has("MessageWindow::Update"), c.windowsUpdated) << c.what;
    if (g_GameStateBlock.RunState != -1) {
      EXPECT_LT(g_GameStateBlock.FrameStartMicros[0], 1'000'000) << c.what << ": the start became a length";
    }
  }
}

TEST_F(FrameUpdateTest, FinishedParallelCommonEventStartsAgainInTheSameFrame) {
  g_CommonEvents.resize(3);
  // A wait keeps the re-armed event on its first line.
  g_CommonEvents[2].commands = fixture::CommandsFromLines("180 5\n-1");
  g_MapState.currentMapId = 7;
  auto& slots = g_MapState.parallelCommonEvents;
  slots.resize(3);
  slots[0].commonEventId = 2;
  slots[0].interpreters.resize(1);
  slots[0].interpreters[0].line = 9;
  slots[0].interpreters[0].branchSlots[3] = 5;
  slots[1].commonEventId = 2;  // no interpreter: skipped
  slots[2].commonEventId = 40;  // names no common event: left alone
  slots[2].interpreters.resize(1);
  scene_->UpdateFrame();
  const EventInterpreter& it = slots[0].interpreters[0];
  EXPECT_EQ(it.commands, &g_CommonEvents[2].commands);
  EXPECT_EQ(it.line, 1) << "started at the first line, past the wait";
  EXPECT_EQ(it.commonEventId, 2);
  EXPECT_EQ(it.mapEventId, -1);
  EXPECT_EQ(it.selfMapId, 7);
  EXPECT_EQ(it.branchSlots[3], 0);
  EXPECT_EQ(it.waitFrames, 4) << "it ran in the same frame";
  EXPECT_EQ(slots[2].interpreters[0].commands, nullptr);
  EXPECT_EQ(std::count(steps_.calls().begin(), steps_.calls().end(), "EventInterpreter::RunFrame"), 2)
      << "the main interpreter and the re-armed one";
}

// The restart reads the common events again: a game folder that holds them.
class RestartFrameTest : public FrameUpdateTest {
 protected:
  void SetUp() override {
    FrameUpdateTest::SetUp();
    g_Shell.exeFolder = dir_.Str() + "/";
    g_RunSettings.dataFolder = "Data/";
    fixture::GameFolderWriter game(dir_.Path());
    ASSERT_TRUE(game.Bytes("Data/BasicData/CommonEvent.dat", fixture::EncodeCommonEvents(fixture::CommonEventFile{})));
  }
  void TearDown() override {
    g_Shell.exeFolder.clear();
    g_RunSettings.testPlay = 0;
    FrameUpdateTest::TearDown();
  }
  test::TempDir dir_;
};

TEST_F(RestartFrameTest, ACommonEventFileThatNoLongerLoadsEndsTheGameOutsideTestPlay) {
  std::filesystem::remove(dir_.Path() / "Data/BasicData/CommonEvent.dat");
  for (int testPlay : {0, 1}) {
    SCOPED_TRACE(testPlay);
    g_RunSettings.testPlay = testPlay;
    g_GameStateBlock.RunState = 1;
    g_GameStateBlock.QuitAfterFailedLoad = 0;
    g_GameStateBlock.RestartPending = 1;
    const int boxes = PlatformTest_LastMessageBox().count;
    scene_->UpdateFrame();
    EXPECT_EQ(PlatformTest_LastMessageBox().count - boxes, 1) << "the loader's box";
    EXPECT_EQ(g_GameStateBlock.RunState, testPlay ? 1 : -1);
    EXPECT_EQ(g_GameStateBlock.QuitAfterFailedLoad, testPlay ? 0 : 1);
  }
}

TEST_F(RestartFrameTest, RestartResumesTheRememberedSounds) {
  g_GameStateBlock.sound.SoundEntryCount[1] = 30;
  struct Case {
    int spare;
    int row;
    const char* fileName;
    int played;
    const char* what;
  };
  const Case cases[] = {
      {20, 4, "", 4, "a list row plays again"},
      {20, -3, "", -1, "a named sound without a name plays nothing"},
      {20, -3, "tune.ogg", 20, "a named sound goes into the first spare row"},
      {20, 25, "tune.ogg", 20, "a spare row is filled again from its name"},
      {-1, 4, "tune.ogg", -1, "no spare rows: a list row is taken by name and has nowhere to go"},
      {-1, -3, "tune.ogg", -1, "no spare rows: a named sound plays nothing"},
  };
  for (const Case& c : cases) {
    g_GameStateBlock.sound.SoundEntryCount[0] = c.spare;
    g_SystemState.sound.CurrentBgmEntry = c.row;
    g_SystemState.sound.CurrentBgmName = c.fileName;
    g_GameStateBlock.RestartPending = 1;
    g_GameStateBlock.sound.SpareRowCursor[0] = 0;
    steps_.clear();
    scene_->UpdateFrame();
    const std::string play = "SoundManager::Play(0," + std::to_string(c.played) + ")";
    EXPECT_NE(std::find(steps_.calls().begin(), steps_.calls().end(), play), steps_.calls().end()) << c.what;
    EXPECT_EQ(g_GameStateBlock.sound.SpareRowCursor[0], c.played == 20 ? 1 : 0) << c.what;
    EXPECT_NE(g_SystemState.sound.CurrentBgmEntry, c.row == 4 ? -100 : c.row) << "the saved row was put aside, so the play is a new one: " << c.what;
    EXPECT_EQ(g_GameStateBlock.RestartPending, 0) << c.what;
  }
}

TEST_F(FrameUpdateTest, FirstFrameLoadsTheStartMap) {
  g_MapState.currentMapId = -1;
  g_GameStateBlock.transfer.mapId = 3;
  scene_->UpdateFrame();
  EXPECT_EQ(g_MapState.currentMapId, 3);
  EXPECT_EQ(steps_.calls().front(), "GameScene::ApplyTransfer");
}

// A transfer on the same map: the hero lands standing, with its animation
// timer at 0 and its shadow to be loaded again; the pages are chosen again
// by the next map update, not by an extra one in this frame.
TEST_F(FrameUpdateTest, ATransferLandsTheHeroAndAsksForAPageRefresh) {
  Game_Player& hero = g_Player;
  hero.JumpFramesLeft = 9;
  hero.JumpHalfFrames = 5;
  hero.AnimationTimer = 3.5;
  hero.LoadedShadowNumber = 4;
  g_MapState.refreshPending = 0;
  GameStateBlock& b = g_GameStateBlock;
  b.transfer.pending = 1;
  b.transfer.mapId = 1;
  b.transfer.x = 6;
  b.transfer.y = 8;
  scene_->drawThisFrame = 0;
  scene_->UpdateFrame();
  EXPECT_EQ(hero.X, 6);
  EXPECT_EQ(hero.Y, 8);
  EXPECT_EQ(hero.JumpFramesLeft, 0);
  EXPECT_EQ(hero.ScreenY(false), hero.GroundScreenY()) << "no jump arc at the target";
  EXPECT_EQ(hero.AnimationTimer, 0.0);
  EXPECT_EQ(hero.LoadedShadowNumber, -1);
  EXPECT_EQ(g_MapState.refreshPending, 1);
  const std::vector<std::string> calls = UpdateCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "MapState::Update"), 1);
}


// The drawn frame of a pixel, read from the back buffer.
uint32_t BackPixel(int x, int y) {
  const int img = DxCreateScreenImage(1, 1, 0);
  DxCaptureScreenToImage(x, y, x + 1, y + 1, img);
  const uint32_t p = platform::Images().Get(img)->buffer->Row(0)[0] & 0xFFFFFF;
  DxDeleteHandle(img);
  return p;
}

void FillBack(uint32_t rgb) {
  DxSetDrawScreen(kDxBackScreen);
  DxSetDrawBlendMode(0, 255);
  DxDrawBox(0, 0, 640, 480, rgb, 1);
}

// Transitions through the whole frame: the counters step in the update, the
// scene (here the frozen screen, flat blue) is drawn, and the captured screen
// (flat red) is blended over it; the two-phase form fades red out over the
// cleared screen first and then the cleared screen out over the scene.
TEST_F(FrameUpdateTest, TransitionsBlendTheCapturedScreenOverTheDrawnFrame) {
  GameStateBlock& b = g_GameStateBlock;
  CreateTransitionScreens(b.transition);
  FillBack(0x0000C8);
  FreezeScreen(b.transition);
  g_SystemState.MapSceneLive = 0;
  scene_->drawThisFrame = 1;
  for (const int option : {0, 2}) {
    SetTransitionImage(b.transition, -1, 10, 0);
    FillBack(0xC80000);
    if (option == 0) {
      CaptureTransitionScreen(b.transition);
      StartTransition(b.transition);
    } else {
      StartTransferTransition(b, option);
    }
    std::vector<uint32_t> reds, blues;
    for (int frame = 0; frame < 30 && b.transition.TransitionActive; ++frame) {
      scene_->UpdateFrame();
      const uint32_t p = BackPixel(320, 240);
      reds.push_back(p >> 16);
      blues.push_back(p & 0xFF);
    }
    ASSERT_EQ(b.transition.TransitionActive, 0) << option;
    EXPECT_EQ(BackPixel(320, 240), 0x0000C8u) << option;
    // 10 frames: drawn with 8 down to 0 frames left, then over.
    std::vector<uint32_t> fade;
    for (int left = 8; left >= 0; --left) fade.push_back(200 * (left * 255 / 10) / 255);
    if (option == 0) {
      ASSERT_EQ(reds.size(), 10u);
      for (size_t i = 0; i < fade.size(); ++i) {
        EXPECT_NEAR(static_cast<int>(reds[i]), static_cast<int>(fade[i]), 1) << i;
        EXPECT_NEAR(static_cast<int>(blues[i]), 200 - static_cast<int>(fade[i]), 1) << i;
      }
    } else {
      // Phase one: red over black, no blue; the frame that ends it draws
      // the cleared screen; phase two: black over blue, no red.
      ASSERT_EQ(reds.size(), 20u);
      for (size_t i = 0; i < fade.size(); ++i) {
        EXPECT_NEAR(static_cast<int>(reds[i]), static_cast<int>(fade[i]), 1) << i;
        EXPECT_EQ(blues[i], 0u) << i;
        EXPECT_EQ(reds[10 + i], 0u) << i;
        EXPECT_NEAR(static_cast<int>(blues[10 + i]), 200 - static_cast<int>(fade[i]), 1) << i;
      }
    }
  }
}

// A transfer with a transition, run by an event through whole frames: the
// frame the event runs in captures the screen shown last (red) and each
// drawn frame blends it over the scene (the frozen blue screen) as it fades,
// or wipes it away in the order of the rule image.
TEST_F(FrameUpdateTest, ATransferWithATransitionFadesOrWipesTheOldScreenOut) {
  // Rule image row 0: white on the left half, black on the right.
  test::TempDir data;
  const int rule = DxCreateScreenImage(64, 48, 0);
  DxSetDrawScreen(rule);
  DxDrawBox(0, 0, 32, 48, 0xFFFFFF, 1);
  DxDrawBox(32, 0, 64, 48, 0x000000, 1);
  DxSetDrawScreen(kDxBackScreen);
  ASSERT_EQ(DxSaveImageToPng((data.Path() / "rule.png").string().c_str(), rule, 0), 0);
  g_RunSettings.dataFolderPath = data.Str() + "/";
  g_SystemDb.tables.assign(12, DbTable());
  g_SystemDb.types.assign(12, DbType());
  g_SystemDb.tables[11].rows[0].strings[0] = "rule.png";
  InstallEventCommands();
  g_GameStateBlock.RunState = 1;
  GameStateBlock& b = g_GameStateBlock;
  CreateTransitionScreens(b.transition);
  FillBack(0x0000C8);
  FreezeScreen(b.transition);
  g_SystemState.MapSceneLive = 0;
  FillBack(0xC80000);
  scene_->drawThisFrame = 1;
  for (const char* setting : {"160 -1 10", "160 0 10"}) {
    const bool wipe = std::string(setting) == "160 0 10";
    FillBack(0xC80000);
    g_CommonEvents.assign(1, CommonEvent());
    g_CommonEvents[0].commands = fixture::CommandsFromLines(std::string(setting) + "\n130 -1 2 3 1 16\n-1");
    g_MainInterpreter.Reset(true);
    g_MainInterpreter.StartCommonEvent(0);
    std::vector<uint32_t> left, right;  // the red of a pixel in each half
    for (int frame = 0; frame < 30 && (frame == 0 || b.transition.TransitionActive); ++frame) {
      scene_->UpdateFrame();
      left.push_back(BackPixel(100, 240) >> 16);
      right.push_back(BackPixel(540, 240) >> 16);
    }
    EXPECT_EQ(b.transfer.pending, 0);
    EXPECT_EQ(b.transfer.x, 4);
    EXPECT_EQ(b.transfer.y, 6);
    ASSERT_GE(left.size(), 9u);
    EXPECT_EQ(BackPixel(320, 240), 0x0000C8u);
    if (!wipe) {
      for (int framesLeft = 8; framesLeft >= 0; --framesLeft) {
        const int expected = 200 * (framesLeft * 255 / 10) / 255;
        EXPECT_NEAR(static_cast<int>(left[static_cast<size_t>(8 - framesLeft)]), expected, 1) << framesLeft;
        EXPECT_NEAR(static_cast<int>(right[static_cast<size_t>(8 - framesLeft)]), expected, 1) << framesLeft;
      }
      continue;
    }
    // With 4 frames left the border stands at 153: the white half still
    // shows the old screen whole, the black half the new scene.
    EXPECT_EQ(left[4], 200u);
    EXPECT_EQ(right[4], 0u);
  }
}

}  // namespace
}  // namespace narv
