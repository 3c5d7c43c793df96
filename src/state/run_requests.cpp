/*
 * Turns requests about the whole run into writes to g_GameStateBlock and g_SystemState. Nothing is
 * carried out here: a request raises a flag, and whoever serves it lowers it afterwards. The flags
 * do not count, so asking twice before that gives one action.
 */
#include "state/run_requests.h"

#include "state/game_state.h"

namespace narv {

void RequestReturnToTitle() { g_GameStateBlock.RunState = 0; }
void EndTheGame() { g_GameStateBlock.RunState = -1; }
void EndAfterFailedLoad() {
  g_GameStateBlock.RunState = -1;
  // RunState is -1 for an ordinary end too; this flag alone tells the failed load apart.
  g_GameStateBlock.QuitAfterFailedLoad = 1;
}
void MarkGameRunning() { g_GameStateBlock.RunState = 1; }

void RequestRestart() { g_GameStateBlock.RestartPending = 1; }
void RestartDone() { g_GameStateBlock.RestartPending = 0; }
void RequestClearAndFlip() { g_GameStateBlock.clearAndFlip = 1; }
void ClearAndFlipDone() { g_GameStateBlock.clearAndFlip = 0; }

void RequestTileRefresh() { g_GameStateBlock.tileRefresh = 1; }
bool TakeTileRefresh() {
  if (!g_GameStateBlock.tileRefresh) return false;
  // Lowered on reading, so one request answers true only once.
  g_GameStateBlock.tileRefresh = 0;
  return true;
}
void RequestEventSpriteReload() { g_GameStateBlock.eventSpriteReload = 1; }
void EventSpritesReloaded() { g_GameStateBlock.eventSpriteReload = 0; }

void OpenTextInput() {
  g_GameStateBlock.StringInputOpen = 1;
  g_SystemState.textInputResult = 1;
}
void EndTextInput(TextInputEnd how) {
  g_GameStateBlock.StringInputOpen = 0;
  // Stores 0 or -1, both distinct from the 1 of an input still open.
  g_SystemState.textInputResult = static_cast<int32_t>(how);
}

void FreezeMapScene() { g_SystemState.MapSceneLive = 0; }
void ResumeMapScene() { g_SystemState.MapSceneLive = 1; }

void RememberTransitionSetting(int32_t index, int32_t frames, uint8_t wait) {
  SystemState& s = g_SystemState;
  s.TransitionSettingIndex = index;
  s.TransitionSettingFrames = frames;
  s.TransitionSettingWait = wait;
}

}  // namespace narv
