// One frame of the game: the scene's UpdateFrame.
#include <algorithm>
#include <string>

#include "data/basic_data.h"
#include "data/game_database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "screen/screen_effects.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "screen/mask_layer.h"
#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "shell/entry.h"
#include "shell/frame_rate.h"
#include "shell/game_scene.h"
#include "shell/key_input_display.h"
#include "shell/reload.h"
#include "shell/shell_globals.h"
#include "shell/shell_steps.h"
#include "shell/debug_window.h"
#include "sound/music_settings.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int32_t kFrameCounterWrap = 10'000'000;
constexpr int kRestartFadeFrames = 20;

// A finished parallel common event starts again from its first line.
void RunParallelCommonEvents(ShellSteps& steps) {
  for (ParallelCommonEventSlot& slot : g_MapState.parallelCommonEvents) {
    if (slot.interpreters.empty()) continue;
    if (!RearmParallelCommonEvent(slot, g_MapState.currentMapId)) continue;
    steps.RunInterpreter(slot.interpreters.front());
  }
}

// A frame in which the interpreters loaded a game, asked for a restart or
// quit goes no further.
bool UpdateStopped() {
  return g_Shell.gameJustLoaded || g_GameStateBlock.RestartPending || g_GameStateBlock.RunState == -1;
}

// The main interpreter and the parallel common events; false when the frame
// goes no further.
bool RunInterpreters(ShellSteps& steps) {
  steps.RunInterpreter(g_MainInterpreter);
  RunParallelCommonEvents(steps);
  return !UpdateStopped();
}

// Everything after the hero: the transfer, windows, pictures, fades, timers,
// cursor clip and screen effects.
void UpdateAfterHero(GameScene& scene, ShellSteps& steps) {
  if (g_GameStateBlock.transfer.pending) steps.ApplyTransfer(scene);
  steps.UpdateChoiceWindow(scene.choiceWindow);
  steps.UpdateMessageWindow(scene.messageWindow);
  steps.UpdatePictures();
  steps.UpdateSoundFades();
  StepTransition(g_GameStateBlock.transition, g_RunSettings.frameStep);
  if (DxIsWindowActive()) steps.UpdateCursorClip(-1);
  steps.StepEffects();
}

void ScrollBackdrops(GameScene& scene, ShellSteps& steps) {
  steps.ScrollPanorama(scene);
  steps.ScrollFog(scene);
}

// The length of this pass's update phase replaces its start time.
void EndUpdateTiming() {
  int64_t& entry = g_GameStateBlock.FrameStartMicros[0];
  entry = DxGetTickMicros() - entry;
}

}  // namespace

void GameScene::UpdateFrame() {
  const GameStateBlock& b = g_GameStateBlock;
  SystemState& s = g_SystemState;
  ShellSteps& steps = CurrentShellSteps();

  if (g_MapState.currentMapId == -1) steps.ApplyTransfer(*this);
  if (b.RunState == -1) return;

  if (b.RestartPending) {
    EndTextInput(TextInputEnd::kCancelled);
    steps.ResetChoiceWindow(choiceWindow);
    ClearGraphicCache();
    steps.RebuildCharacterSprites(*this);
    steps.LoadChoiceWindowImages(choiceWindow);
    steps.CloseMessageWindow(messageWindow);
    steps.LoadMessageWindowImages(messageWindow);
    RestartDone();
    g_Shell.gameJustLoaded = 0;

    const int bgm = RefillSavedMusicRow(kSoundBgm);
    const int bgs = RefillSavedMusicRow(kSoundBgs);
    steps.PlaySound(kSoundBgm, bgm, kRestartFadeFrames, 0, -1);
    steps.PlaySound(kSoundBgs, bgs, kRestartFadeFrames, 0, -1);

    LinkDatabases();
    if (g_CommonEvents.empty()) g_CommonEvents.emplace_back();
    // Outside test play a game whose common events no longer load ends as
    // the title load does; in test play it goes on with what was read, as
    // the test-play reload does, so the author can mend the file.
    if (LoadCommonEvents(CommonEventFilePath()) == 0 && !g_RunSettings.testPlay) {
      EndAfterFailedLoad();
      return;
    }
    g_VariableStore.SpeedUpCommonEvents();
    if (b.tileReload) steps.ReloadTileLayers(g_MapState.currentMapId);
    g_MainInterpreter.Reset(1);
    EndHoldingTransition(g_GameStateBlock.transition);
    g_RefreshKeepsEventSettings = 1;
    steps.UpdateMap();
    g_RefreshKeepsEventSettings = 0;
    if (b.clearAndFlip) {
      DxClearDrawScreen();
      DxFlipScreen();
      ClearAndFlipDone();
    }
  }

  // A counter from a save may be any int32: counted on in 64 bits.
  s.frameCounter = static_cast<int32_t>((int64_t{s.frameCounter} + 1) % kFrameCounterWrap);

  if (TakeTileRefresh()) {
    tileDrawer.Refresh();
    if (s.mapView.tileImageMode == 1) tileDrawer.LoadTilesetImages();
  }

  // From data version 231 on the hero is updated in two halves around the
  // interpreters, so an event started by touch sees the hero's new position
  // in the same frame.
  if (g_BasicData.DataVersion() > 230) {
    steps.UpdateMap();
    steps.UpdateHero({.motion = true});
    ScrollBackdrops(*this, steps);
    steps.PollDownload();
    if (!RunInterpreters(steps)) return EndUpdateTiming();
    steps.UpdateHero({.keys = true});
    UpdateAfterHero(*this, steps);
  } else {
    steps.UpdateMap();
    if (!RunInterpreters(steps)) return EndUpdateTiming();
    steps.UpdateHero({.keys = true, .motion = true});
    UpdateAfterHero(*this, steps);
    ScrollBackdrops(*this, steps);
    steps.PollDownload();
  }

  steps.FlushDeferredSaves();
  EndUpdateTiming();

  originX = g_MapState.displayX / 4;
  originY = g_MapState.displayY / 4;

  if (b.eventSpriteReload) {
    for (CharacterSprite& sprite : eventSprites) sprite.LoadChipImages();
  }

  presentPending = 0;
  if (!drawThisFrame || b.transition.TransitionScreenHeld) return;

  presentPending = 1;
  // A pass whose frame nobody looks at still runs all of its drawing, since
  // the game keeps what the drawing notes; only the back buffer's pixels
  // stay those of the last frame drawn.
  struct LeftOutDraws {
    bool on = !PassDrawingWanted();
    LeftOutDraws() {
      if (on) DxSetBackBufferDrawsLeftOut(1);
    }
    ~LeftOutDraws() {
      if (on) DxSetBackBufferDrawsLeftOut(0);
    }
  } leftOut;
  const int64_t drawStart = DxGetTickMicros();
  steps.ApplyScreenFilter(0);
  DxClearDrawScreen();
  drawAccumulator = 0.0f;
  DxSetDrawMode(0);

  // The first phase of a two-phase transition shows only the old screen
  // fading out over the cleared one.
  const bool transferFade = b.transition.TransitionCapturePending != 0;
  if (!transferFade) {
    ToneBrightness(s.effects);
    if (s.MapSceneLive) {
      steps.DrawMapScene(*this);
    } else {
      DxSetDrawBlendMode(0, 255);
      DxDrawImage(0, 0, b.transition.FrozenScreen, 0);
    }
    steps.ApplyTone(1, 0, nullptr);
    DxSetDrawBright(255, 255, 255);
    DxSetDrawMode(g_RunSettings.drawSampling);
    // A one-pixel box in each blend mode leaves the blender in a known state.
    DxSetDrawBlendMode(2, 255);
    DxDrawBox(0, 0, 1, 1, 0, 1);
    DxSetDrawBlendMode(0, 255);

    steps.ApplyScreenFilter(1);
    // The map screenshot picture is taken before the upper pictures and
    // windows are drawn.
    if (CaptureScreen(s.effects, 1) == 1) steps.ReloadPictureImagesByName("<MAP_SCREENSHOT>");

    steps.DrawPictureLayer(0);
    DxSetDrawBright(255, 255, 255);
    steps.DrawMessageWindow(messageWindow);
    steps.DrawChoiceWindow(choiceWindow);
    steps.DrawPictureLayer(1);
    DxSetDrawMode(0);

    DrawFlash(s.effects);
  }
  steps.DrawTransition();
  // What the player types stands above everything the game draws.
  if (!transferFade) DrawOpenKeyInputs();

  DrawStatusOverlay();
  steps.ApplyScreenFilter(2);
  // Only a changed log is shown again, so the author can scroll the window
  // between changes.
  if (DebugWindow::IsOpen() && g_Shell.debugLogChanged) DebugWindow::Refresh();

  EventSpritesReloaded();
  g_Shell.clock.drawMicros = DxGetTickMicros() - drawStart;
}

}  // namespace narv
