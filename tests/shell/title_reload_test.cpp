// The title and data reload in a whole game run headless: back to the title
// in the middle of play, the reload renews the state of the play and keeps
// the settings of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/game_database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "shell/recording_steps.h"
#include "shell/shell_globals.h"
#include "shell/shell_test_support.h"
#include "sound/sound_manager.h"
#include "state/game_state.h"

namespace narv {
namespace {

using TitleReloadTest = test::ShellTest;

bool ImageLives(int handle) {
  int w = 0, h = 0;
  return DxGetImageSize(handle, &w, &h) == 0;
}

TEST_F(TitleReloadTest, TheReloadRenewsThePlayAndKeepsTheRun) {
  ASSERT_TRUE(game_.Text("Game.ini", "FrameSkip=1\r\n"));
  test::RecordingSteps steps;

  // What the play had before it went back to the title.
  struct Before {
    size_t commonEvents = 0;
    int transitionScreen = -1;
    RunSettings run;
    int choicePad = 0;
  } before;
  // What the first pass after the reload finds.
  struct After {
    int32_t timeOffset = -1, keyRepeatDelay = -1, frameSkip = -1, zoom = -1;
    float drawStep = 0.0f;
    uint8_t directionFix = 1, restartPending = 1;
    bool frequencyKept = true, stringKept = true, storeOnFreshState = false, pictureKept = true, importsKept = true;
    size_t commonEvents = 0;
    int transitionScreen = -1;
    bool oldScreenLives = true, newScreenLives = false;
    RunSettings run;
    int choicePad = 0, frameSkipSetting = -1;
  } after;

  eachPass_ = [&](int pass) {
    if (pass == 1) {
      before.commonEvents = g_CommonEvents.size();
      before.transitionScreen = g_GameStateBlock.transition.TransitionScreen;
      before.run = g_RunSettings;
      before.choicePad = g_SystemState.message.choicePadX;
      // The play changes every part a reload renews.
      g_Shell.clock.timeOffsetSeconds = 3600;
      g_SystemState.keyRepeatDelay = 3;
      g_SystemState.frameSkip = 0;
      g_SystemState.drawStep = 1.0f;
      g_VariableStore.StringVariables.push_back("from the last play");
      g_MapState.zoom = 50;
      g_Player.DirectionFix = 1;
      g_SoundManager.BaseFrequencies[12345] = 44100;
      g_CommonEvents.emplace_back();
      g_ImportedCommonFiles["Extra/more.common"] = static_cast<int32_t>(before.commonEvents);
      // Back to the title, as the return-to-title command asks.
      g_GameStateBlock.RunState = 0;
    } else if (pass == 2) {
      // The frame loop has ended; the reload comes next. A picture shown
      // now is one the reload must not keep.
      steps.clear();
      PictureRecord shown;
      shown.Number = 7;
      g_PictureList.Records.push_back(shown);
      g_PictureList.RebuildIndex();
    } else if (pass == 3) {
      after.timeOffset = g_Shell.clock.timeOffsetSeconds;
      after.keyRepeatDelay = g_SystemState.keyRepeatDelay;
      after.frameSkip = g_SystemState.frameSkip;
      after.drawStep = g_SystemState.drawStep;
      after.zoom = g_MapState.zoom;
      after.directionFix = g_Player.DirectionFix;
      after.restartPending = g_GameStateBlock.RestartPending;
      after.frequencyKept = g_SoundManager.BaseFrequencies.count(12345) != 0;
      const auto& strings = g_VariableStore.StringVariables;
      after.stringKept = std::find(strings.begin(), strings.end(), "from the last play") != strings.end();
      after.storeOnFreshState = g_VariableStore.LinkedSystemState == &g_SystemState;
      after.commonEvents = g_CommonEvents.size();
      after.importsKept = !g_ImportedCommonFiles.empty();
      after.pictureKept = !g_PictureList.Records.empty();
      after.transitionScreen = g_GameStateBlock.transition.TransitionScreen;
      after.oldScreenLives = ImageLives(before.transitionScreen);
      after.newScreenLives = ImageLives(after.transitionScreen);
      after.run = g_RunSettings;
      after.choicePad = g_SystemState.message.choicePadX;
      after.frameSkipSetting = g_GameIni.frameSkip;
    }
  };
  const auto r = RunGame("", 3);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0);

  // Renewed: the state block, the system state, the variable store, the
  // map and the hero, the pictures, the sound manager, the common events
  // from their file.
  EXPECT_EQ(after.timeOffset, 0);
  EXPECT_EQ(after.keyRepeatDelay, 16);
  EXPECT_EQ(after.zoom, 100);
  EXPECT_EQ(after.directionFix, 0);
  EXPECT_FALSE(after.frequencyKept);
  EXPECT_FALSE(after.stringKept);
  EXPECT_FALSE(after.pictureKept);
  EXPECT_TRUE(after.storeOnFreshState) << "the store reaches the fresh system state";
  EXPECT_EQ(after.commonEvents, before.commonEvents);
  EXPECT_FALSE(after.importsKept) << "a .common file is imported again after the reload";
  EXPECT_FALSE(after.oldScreenLives) << "the old block's screens are freed";
  EXPECT_TRUE(after.newScreenLives) << "the fresh block has its screens at once";

  // Kept: the run's settings, and the frame skip of Game.ini, which the
  // fresh system state takes again.
  EXPECT_EQ(after.run.screenWidth, before.run.screenWidth);
  EXPECT_EQ(after.run.tileSize, before.run.tileSize);
  EXPECT_EQ(after.run.choicePadding, before.run.choicePadding);
  EXPECT_EQ(after.run.dataFolderPath, before.run.dataFolderPath);
  EXPECT_EQ(after.choicePad, before.choicePad);
  EXPECT_EQ(after.frameSkipSetting, 1);
  EXPECT_EQ(after.frameSkip, 1);
  EXPECT_EQ(after.drawStep, 0.5f);

  // The restart the return to the title asked for outlives the reload of
  // the state block: the first frame after it acts on it, after the
  // transfer to the start map.
  EXPECT_EQ(after.restartPending, 0);
  const std::vector<std::string>& calls = steps.calls();
  const std::vector<std::string> reloadStart = {
      "MessageWindow::LoadImages", "ChoiceWindow::LoadImages",   "SoundManager::Stop(0)",
      "SoundManager::Stop(1)",     "SoundManager::Stop(2)",   "SoundManager::UpdateFades",
      "SoundManager::UpdateFades", "SoundManager::UpdateFades", "SoundManager::UpdateFades",
      "GameScene::RebuildCharacterSprites", "GameScene::ApplyTransfer",
  };
  ASSERT_GE(calls.size(), reloadStart.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(reloadStart.size())),
            reloadStart);
  const auto transfer = std::find(calls.begin(), calls.end(), "GameScene::ApplyTransfer");
  const auto restart = std::find(calls.begin(), calls.end(), "ChoiceWindow::Reset");
  EXPECT_NE(restart, calls.end()) << "the restart ran";
  EXPECT_LT(transfer, restart);
}

}  // namespace
}  // namespace narv
