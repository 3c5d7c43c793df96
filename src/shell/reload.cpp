/*
 * Builds the game afresh from its data files and drives it until it quits. RunGame loads once,
 * then lets the scene handle the current run state over and over; a state of 0 loads everything
 * again for the title, and -1 ends the loop. The load works through global state in a fixed order:
 * files first, then the settings and objects that read them. A failed load leaves that state
 * partly replaced, so RunGame shuts the program down instead of going on.
 */
#include "shell/reload.h"

#include "data/basic_data.h"
#include "data/game_database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/message_resources.h"
#include "message/message_windows.h"
#include "screen/graphic_cache.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "save/save_manager.h"
#include "shell/game_scene.h"
#include "shell/random_source.h"
#include "shell/replay_record.h"
#include "shell/input_state.h"
#include "shell/shell_globals.h"
#include "shell/shell_steps.h"
#include "shell/debug_window.h"
#include "shell/game_ini.h"
#include "shell/startup.h"
#include "sound/music_settings.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {

// The parts are joined without adding separators, so a folder string that is not empty must end
// with one.
std::string CommonEventFilePath() { return g_Shell.exeFolder + g_RunSettings.dataFolder + "BasicData/CommonEvent.dat"; }

// Nothing is rolled back when this answers false: the images, pictures and earlier settings are
// already gone, so the caller must not go on with the game.
bool ReloadTitleAndData(GameScene& scene, bool databasesJustLoaded) {
  DxSetDrawScreen(kDxBackScreen);

  DropAllImages(ImagesDropped::kImagesSoftImagesAndMasks);
  g_PictureList.Clear(true);
  scene.ReloadWindowImages();

  // The data folder's copy comes first; an answer of 0 turns to the one beside the program. The
  // options, hero graphic and basic settings used further down all come from this data.
  if (g_BasicData.Load(g_Shell.exeFolder + g_RunSettings.dataFolder + "BasicData/Game.dat", false) == 0) {
    g_BasicData.Load(g_Shell.exeFolder + "Game.dat", true);
  }

  g_RunSettings.drawSampling = g_BasicData.Option(kOptionSmoothDrawing);
  DxSetAlwaysRun(g_BasicData.Option(kOptionRunsInactive));
  g_Shell.alwaysRun = g_BasicData.Option(kOptionRunsInactive);
  DxSetMouseVisible(g_SystemState.cursorAlwaysShown);

  // Both of these describe the old common events, so they go together with the list. The name
  // index is rebuilt only after the new events have loaded.
  g_CommonEventNameIndex.clear();
  g_ImportedCommonFiles.clear();
  g_CommonEvents = std::vector<CommonEvent>();
  if (LoadCommonEvents(CommonEventFilePath()) == 0) {
    return false;
  }
  RebuildCommonEventNameIndex();

  SetWindowTitleText(2);

  ShellSteps& steps = CurrentShellSteps();
  for (int kind : {kSoundBgm, kSoundBgs, kSoundSe}) steps.StopSound(kind);
  for (int i = 0; i < 3; ++i) steps.UpdateSoundFades();
  ResetSoundForReload();
  steps.UpdateSoundFades();

  g_Shell.gameJustLoaded = 0;
  // Outside a replay the new run starts with an empty record. During one the record is kept, since
  // it is what is being played, and an empty one leaves the seed alone.
  if (!g_Shell.replay.active) {
    g_Shell.replay.record = ReplayRecord();
  } else if (!g_Shell.replay.record.values.empty()) {
    // A replay starts from the seed its record began with.
    RandomSource(2, g_Shell.replay.record.values.front());
  }

  // Skipped only when the caller has just loaded the databases and this is not test play; test
  // play reads them every time.
  if ((!databasesJustLoaded || g_RunSettings.testPlay) && !LoadDatabases(0)) return false;

  RenewMessageFonts(MadeFonts::kKept);

  ResetGameStateBlockForReload();
  g_Shell.clock = ShellClock();
  // Needs the databases loaded above: slot k takes the row count of system type k + 1.
  for (int k = 0; k < 3; ++k) StartSpareRows(k, g_SystemDb.GetRowCount(k + 1));

  {
    Database fresh;
    const int loaded = fresh.Load("BasicData/CDataBase");
    g_VariableDb = std::move(fresh);
    if (loaded == 0) return false;
  }
  // Bottom-up: the hero takes its shadow from the fresh system state.
  g_SystemState = SystemState();
  ResetInterpreterForReload(MainInterpreter::kRenewed);
  ResetMapForReload();
  g_Player.SetGraphic(g_BasicData.String(kStringHeroGraphic));
  ResetPicturesForReload();

  InputState::Reset();

  g_VariableStore.AttachSystemState(&g_SystemState);
  for (int i = 1; i <= 4; ++i) g_VariableStore.WriteSystemValue(i, -1);

  g_Player.ApplyBasicSettings();

  AdoptIniFrameSkip();

  g_SaveManager = SaveManager();

  MarkGameRunning();
  // No map is current until a transfer sets one. In the request below the stored start coordinates
  // are doubled, so 10, 7 becomes 20, 14.
  g_MapState.currentMapId = -1;
  // The game's start position, not yet asked for.
  g_GameStateBlock.transfer = TransferRequest{
      .pending = 0,
      .mapId = g_SystemDb.GetInt(7, 0, 0),
      .x = 2 * g_SystemDb.GetInt(7, 0, 1),
      .y = 2 * g_SystemDb.GetInt(7, 0, 2),
  };

  CreateTransitionScreens(g_GameStateBlock.transition);
  if (g_MapState.tileSets.Load() == 0) return false;

  if (g_RunSettings.testPlay) {
    BuildDatabaseNameIndex();
    g_GameStateBlock.statusDisplayMode = 1;
  } else {
    g_GameStateBlock.statusDisplayMode = -10;
  }

  SetWindowTitleText(3);
  g_VariableStore.SpeedUpCommonEvents();
  SetWindowTitleText(4);

  g_MainInterpreter.Reset(1);
  LinkDatabases();
  return true;
}

// Takes ownership of the scene. The result is -1 when a load failed, here or as noted in
// QuitAfterFailedLoad, and 0 otherwise.
int RunGame(std::unique_ptr<GameScene> scene, bool databasesJustLoaded) {
  // A load that fails has shown its box; the game ends, but not as a success.
  if (!ReloadTitleAndData(*scene, databasesJustLoaded)) {
    ShutDown(1);
    return -1;
  }
  bool windowClosed = false;
  for (;;) {
    if (DxProcessMessages() != 0) {
      windowClosed = true;
      break;
    }
    scene->RunHandler(g_GameStateBlock.RunState);
    // Looked at after the handler, which may have changed it. Any value other than 0 and -1 simply
    // goes round again.
    if (g_GameStateBlock.RunState == 0) {
      // Back to the title. A running download goes on: only the F12 return,
      // the shut-down and the game's own stop abandon one.
      RequestRestart();
      // Passing false makes the databases load again, since play may have changed them.
      if (!ReloadTitleAndData(*scene, false)) {
        ShutDown(1);
        return -1;
      }
    } else if (g_GameStateBlock.RunState == -1) {
      break;
    }
  }
  // The scene is destroyed before the pending saves are written and before ShutDown.
  scene.reset();
  CurrentShellSteps().FlushDeferredSaves();
  if (windowClosed) ShutDown();
  return g_GameStateBlock.QuitAfterFailedLoad ? -1 : 0;
}

}  // namespace narv
