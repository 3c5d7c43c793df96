// The screen transitions and the frozen screen, a slice of GameStateBlock.
// The screen library (narv_screen) owns it: the functions of
// screen/transitions.h prepare, run, draw and end them; the others only
// read whether one runs or holds the events.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

// The screen a transition starts from is captured into TransitionScreen and
// faded out (cross-fade) or wiped away through a rule image over the live
// scene. The prepared settings serve every later transition; the running
// transition's mode, image and frames are taken from them when it starts.
// Image handles: 0 none; a rule image of -1 failed to load.
struct TransitionState {
  std::string TransitionImageName;  // path of the prepared rule image
  uint8_t TransitionActive = 0;
  // The screen has been captured for a coming transition; while set the
  // frame draws nothing, so the last shown frame stays.
  uint8_t TransitionScreenHeld = 0;
  // While a transition with it runs, events wait and the hero takes no input.
  uint8_t TransitionWait = 0;
  uint8_t PreparedCrossFade = 1;  // 0: the prepared transition wipes
  int32_t PreparedFrames = 20;
  int32_t PreparedRuleImage = 0;
  int32_t TransitionScreen = 0;
  // Two-phase transition of a transfer: the old screen fades out over a
  // cleared one first; at the end of that phase the cleared screen is
  // captured and faded out over the new scene.
  uint8_t TransitionCapturePending = 0;
  // The still screen of the freeze command, drawn in place of the map scene
  // while SystemState::MapSceneLive is 0.
  int32_t FrozenScreen = 0;
  int32_t TransitionCounter = 20;  // master countdown, stepped every frame
  int32_t TransitionMode = -1;     // not 0 cross-fade, 0 wipe, -1 none
  int32_t TransitionImage = -1;    // rule image of the running transition
  int32_t TransitionFramesLeft = -1, TransitionFrames = -1;
};

}  // namespace narv
