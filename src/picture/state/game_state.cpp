#include "picture/state/game_state.h"

#include "platform/dx.h"

namespace narv {

GameStateBlock g_GameStateBlock;
SystemState g_SystemState;

void ResetGameStateGlobals() {
  g_GameStateBlock = GameStateBlock();
  g_SystemState = SystemState();
}

void SystemState::ResetDefaults() {
  int w = 0;
  DxGetGraphMode(&w, nullptr, nullptr);
  defaultFontSize = w >= 800 ? 28 : (w >= 640 ? 22 : 12);
  RubyFontSize = w < 640 ? 5 : 10;
}

}  // namespace narv
