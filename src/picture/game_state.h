// The two run-time records every subsystem shares: GameStateBlock (never
// saved) and SystemState (saved, but for its interpreter). The fields here
// are the ones the shell uses so far; the picture and screen-effect code
// fills in the rest as it lands.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/event_interpreter.h"

namespace narv {

struct GameStateBlock {
  int32_t RunState = 0;  // 1 running, 0 back to the title, -1 quit
  uint8_t RestartPending = 0;

  uint8_t TransferPending = 0;
  int32_t TransferMapId = 0;
  int32_t TransferX = 0;  // half tiles
  int32_t TransferY = 0;

  int32_t statusDisplayMode = -10;
  uint8_t tileRefresh = 0;

  // Per sound list (BGM, BGS, SE): the first of the spare rows that sounds
  // played by name use, and the next one to take.
  int32_t firstSpareRow[3] = {-11, -11, -11};
  int32_t nextSpare[3] = {0, 0, 0};

  int transitionScreen = -1;  // image handles of the two transition screens
  int freezeScreen = -1;

  void CreateTransitionScreens();
  void SetTransitionImage(int kind, int frames, int flag);
};

struct SystemState {
  float drawStep = 1.0f;
  int32_t frameSkip = 0;
  EventInterpreter mainInterpreter;
  uint8_t cursorAlwaysShown = 1;
  int32_t defaultFontSize = 12;

  // The screen-size dependent defaults.
  void ResetDefaults();
};

extern GameStateBlock g_GameStateBlock;
extern SystemState g_SystemState;
void ResetGameStateGlobals();

}  // namespace narv
