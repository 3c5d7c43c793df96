// The screen effects of the two shared records: transitions, the cursor
// clip, tone, flash, filters and captures. They draw, so they live with the
// pictures rather than with the records.
#include "data/call_trace.h"
#include "picture/state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"

namespace narv {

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

void SystemState::StepEffects() { g_CallTrace.Note("SystemState::StepEffects"); }
void SystemState::ApplyTone(int, int, int*) { g_CallTrace.Note("SystemState::ApplyTone"); }
void SystemState::ApplyScreenFilter(int) { g_CallTrace.Note("SystemState::ApplyScreenFilter"); }
int SystemState::CaptureScreen(int) { return 0; }

}  // namespace narv
