// The screen transitions and the frozen screen of the game state block (its
// TransitionState slice), the cursor clip, and the block's replacement,
// which frees the images the transitions hold. A transition starts from a
// captured screen and shows it over the live scene, fading it out
// (cross-fade) or wiping it away through the grey levels of a rule image.
#pragma once

#include "state/game_state.h"

namespace narv {

// Takes a freshly built block in place of `block`; the screen and rule
// images `block` holds are freed first, since the new block does not know
// them.
void ReplaceGameStateBlock(GameStateBlock& block, GameStateBlock&& fresh);
// What a title and data reload renews of the game's state block: all of it
// but a pending restart, with its transition screens made again (the block's
// images belong to this library). The screen settings the system state's
// defaults come from stay.
void ResetGameStateBlockForReload();

// Makes both screen images anew and drops a reserved common event.
void CreateTransitionScreens(TransitionState& transition);
// The images alone, keeping the reserved common event: after the platform
// lost its images nothing the game asked for is dropped.
void RemakeTransitionScreens(TransitionState& transition);
// index >= 0 a row of the rule-image list, -2 loads the current rule image
// again, other values prepare a cross-fade.
void SetTransitionImage(TransitionState& transition, int index, int frames, int wait);
// Copies the last drawn frame into TransitionScreen.
void CaptureTransitionScreen(TransitionState& transition);
// The same for the transition the event commands prepare: the frame is held
// (no new frame is drawn) until the transition starts.
void HoldTransitionScreen(TransitionState& transition);
// Starts the prepared transition from the captured screen.
void StartTransition(TransitionState& transition);
// A transfer's transition: option 2 runs it in two phases. Nothing happens
// while a window is open or a transition runs.
void StartTransferTransition(GameStateBlock& block, int option);
// Ends a running transition that holds the events (its wait flag or the
// two-phase form).
void EndHoldingTransition(TransitionState& transition);
// The interpreters wait for the running transition.
bool TransitionHoldsEvents(const TransitionState& transition);
// Per-frame countdown of the running transition.
void StepTransition(TransitionState& transition, int frameStep);
void DrawTransition(TransitionState& transition);
// Copies the last drawn frame into FrozenScreen (the caller stops drawing
// the map).
void FreezeScreen(TransitionState& transition);

// The mouse pointer confined to the window or let go, by the block's
// CursorClipSetting and CursorClipEnabled: setting 0 or 1 (clamped), or -1
// to keep the current one.
void UpdateCursorClip(GameStateBlock& block, int setting);

}  // namespace narv
