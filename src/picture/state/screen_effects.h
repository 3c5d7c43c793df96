// The screen effects of SystemState: the colour tone with its change, the
// flash, the screen filters and the two screen captures. The picture library
// (narv_picture) owns them: SystemState's effect operations step, draw and
// capture them; commands and system values only set their targets.
#pragma once

#include <array>
#include <cstdint>

namespace narv {

// One set of screen filters: a hue, saturation and brightness change and a
// blur change, each with a target, a start and a countdown of its length.
struct ScreenFilterSet {
  int32_t hueMode = 0;  // 0 relative hue shift, 1 absolute hue
  int32_t hueTarget = 0, satTarget = 0, brightTarget = 0;
  int32_t hueStart = 0, satStart = 0, brightStart = 0;
  int32_t hsbFramesLeft = 0, hsbFrames = 0;
  int32_t blurTarget = 0, blurStart = 0;  // whole units
  int32_t blurFramesLeft = 0, blurFrames = 0;
};

struct ScreenEffects {
  std::array<int16_t, 3> tone{};  // current red, green, blue, each -255..255
  // A running tone change: from the start to the target values while
  // toneFramesLeft counts down from toneFrames; -1 when none runs.
  std::array<int16_t, 3> toneTarget{};
  std::array<int16_t, 3> toneStart{};
  int16_t toneFramesLeft = -1;
  int16_t toneFrames = 0;
  struct Flash {
    std::array<int16_t, 3> colour{};  // red, green, blue
    int16_t framesLeft = -1;          // the flash shows while above 0
    int16_t frames = -1;
  } flash;
  // The off-screen target the frame is drawn into while filters are on, and
  // the filters applied after the map scene and to the finished frame.
  int filterScreen = -1;
  uint8_t filtersOn = 0;
  ScreenFilterSet sceneFilter;
  ScreenFilterSet screenFilter;
  // The map capture (the map scene as drawn) and the screen capture (the
  // whole frame) that pictures show.
  int mapCaptureSoft = -1, mapCaptureImage = -1;
  uint8_t mapCaptureRequest = 0, mapCaptureTaken = 0;
  int screenCaptureSoft = -1, screenCaptureImage = -1;
  uint8_t screenCaptureRequest = 0, screenCaptureTaken = 0;
};

}  // namespace narv
