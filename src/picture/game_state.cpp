#include "picture/game_state.h"

#include "platform/dx.h"
#include "platform/dx_images.h"

namespace narv {

GameStateBlock g_GameStateBlock;
SystemState g_SystemState;

void ResetGameStateGlobals() {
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

void SystemState::ResetDefaults() {
  int w = 0;
  DxGetGraphMode(&w, nullptr, nullptr);
  defaultFontSize = w >= 800 ? 28 : (w >= 640 ? 22 : 12);
}

}  // namespace narv
