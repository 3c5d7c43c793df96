/*
 * Keeps the two shared records and derives from the current graphics mode what depends on it: the
 * size of the transition screens and the default font size. Neither follows a later mode change
 * until its method runs again.
 */
#include "picture/game_state.h"

#include "data/call_trace.h"

#include "platform/dx.h"
#include "platform/dx_images.h"

namespace narv {

GameStateBlock g_GameStateBlock;
SystemState g_SystemState;

void ResetGameStateGlobals() {
  // Both screen handles fall back to -1 here; the images themselves are not deleted.
  g_GameStateBlock = GameStateBlock();
  g_SystemState = SystemState();
}

void GameStateBlock::CreateTransitionScreens() {
  int w = 0, h = 0;
  DxGetGraphMode(&w, &h, nullptr);
  // Stale handles after a delete-all are refused, so deleting again is safe.
  if (transitionScreen > 0) DxDeleteHandle(transitionScreen);
  if (freezeScreen > 0) DxDeleteHandle(freezeScreen);
  transitionScreen = DxCreateBlankImage(w, h);
  freezeScreen = DxCreateBlankImage(w, h);
}

void GameStateBlock::SetTransitionImage(int, int, int) {}
void GameStateBlock::DrawTransition() { g_CallTrace.Note("GameStateBlock::DrawTransition"); }
void GameStateBlock::UpdateCursorClip(int) { g_CallTrace.Note("GameStateBlock::UpdateCursorClip"); }

void SystemState::ResetDefaults() {
  int w = 0;
  DxGetGraphMode(&w, nullptr, nullptr);
  // The width alone decides: 800 gives 28, 799 gives 22 and 639 gives 12.
  defaultFontSize = w >= 800 ? 28 : (w >= 640 ? 22 : 12);
}

void SystemState::StepEffects() { g_CallTrace.Note("SystemState::StepEffects"); }
void SystemState::ApplyTone(int, int, int*) { g_CallTrace.Note("SystemState::ApplyTone"); }
void SystemState::ApplyScreenFilter(int) { g_CallTrace.Note("SystemState::ApplyScreenFilter"); }
int SystemState::CaptureScreen(int) { return 0; }

}  // namespace narv
