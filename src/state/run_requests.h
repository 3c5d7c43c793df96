// What the shell's loops, the commands and the map ask of the run as a
// whole, through the fields at the top of the shared records: the run state,
// a restart, the frame update's refreshes, the text input and the map scene.
// Callers ask here instead of writing the fields; reads stay direct.
#pragma once

#include <cstdint>

namespace narv {

// The run state (GameStateBlock::RunState). The run-state loop goes back to
// the title at its next turn.
void RequestReturnToTitle();
// The loops stop at their next check and the program ends.
void EndTheGame();
// The same, with the failure code: a file the game cannot run without failed
// to load, after its box (also raises QuitAfterFailedLoad).
void EndAfterFailedLoad();
// The title load is done and the game runs.
void MarkGameRunning();

// The next frame update renews the windows, the music and the common events
// before it goes on (RestartPending); it lowers the request once that is done.
void RequestRestart();
void RestartDone();
// That renewal ends by clearing the screen and showing it (clearAndFlip).
void RequestClearAndFlip();
void ClearAndFlipDone();

// The next frame update refreshes the tile drawer (tileRefresh). Take answers
// whether it was asked for and lowers the request.
void RequestTileRefresh();
bool TakeTileRefresh();
// The event sprites load their chip images again in the next drawn frame
// (eventSpriteReload), which lowers the request when it is drawn.
void RequestEventSpriteReload();
void EventSpritesReloaded();

// The player's text input (GameStateBlock::StringInputOpen with
// SystemState::textInputResult): open reads 1 until it ends.
enum class TextInputEnd : int8_t { kEntered = 0, kCancelled = -1 };
void OpenTextInput();
void EndTextInput(TextInputEnd how);

// The frozen screen is drawn in place of the map until the live scene is
// shown again (SystemState::MapSceneLive).
void FreezeMapScene();
void ResumeMapScene();

// The transition the event command set last, prepared again after a load.
void RememberTransitionSetting(int32_t index, int32_t frames, uint8_t wait);

}  // namespace narv
