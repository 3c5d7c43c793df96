// The screen effects of the system state (its ScreenEffects slice): the
// tone with its change, the flash, the screen filters and the two screen
// captures, stepped once a frame and drawn over the scene.
#pragma once

#include <array>
#include <cstdint>

#include "state/screen_effect_state.h"

namespace narv {

// The tone changes from where it is to the target (each channel -255..255)
// over the frames given, counting the frame that starts it.
void StartToneChange(ScreenEffects& effects, const std::array<int16_t, 3>& target, int16_t frames);
// The flash of that colour shows for the frames given, fading out.
void StartFlash(ScreenEffects& effects, const std::array<int16_t, 3>& colour, int16_t frames);
// Per-frame step of the tone change, the flash and the filter countdowns;
// the captures may be taken again.
void StepEffects(ScreenEffects& effects);
// reset set: brightness back to full. Otherwise the brightness pass
// (negative channels lower the draw brightness, also written to the three
// ints when given) or, with additive set, the additive pass (a box of the
// positive channels added over the screen).
void ApplyTone(const ScreenEffects& effects, int additive, int reset, int* brightness);
// The brightness pass alone.
void ToneBrightness(const ScreenEffects& effects);
// The flash over the whole screen while it runs.
void DrawFlash(const ScreenEffects& effects);
// Makes the filter screen when there is none.
void EnsureFilterScreen(ScreenEffects& effects);
// 0 selects the drawing target, 1 filters the map scene, 2 filters the whole
// frame and puts it on the back screen.
void ApplyScreenFilter(const ScreenEffects& effects, int stage);
// kind 1 map, 2 screen: 1 when a capture was taken now; 99 remakes both
// images from their soft copies after a device reset.
int CaptureScreen(ScreenEffects& effects, int kind);
// The screen capture a picture asks for, taken now: again, unless one was
// taken since the last step of the effects. 1 when it was taken.
int RecaptureScreen(ScreenEffects& effects);
// The image of the capture of that kind (1 map, 2 screen), made now when
// the capture was of a screen still black from its clear; -1 when none was
// taken.
int CaptureImage(ScreenEffects& effects, int kind);

}  // namespace narv
