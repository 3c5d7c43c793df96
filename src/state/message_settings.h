// The message and choice windows' settings of SystemState, saved with the
// game: their places, sounds, speed and cursor, the message prefix and
// suffix, and the message fonts. The message library (narv_message) owns
// them: its windows, text layout and font slots read them; commands and
// system values set them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

struct MessageSettings {
  // Message fonts: the face each slot 0..4 was last asked for (saved; five
  // at least, and faces a save holds past them are kept), the face of slot
  // 4 and each slot's state (1 found, -1 a fallback, 0 none asked for),
  // neither saved.
  std::vector<std::string> FontRequests = std::vector<std::string>(5);
  std::string SystemFontName;
  std::array<int32_t, 5> FontSlotStatus{};
  int32_t FontThickness = 5;        // 1..10
  int32_t RubyFontSize = 10;        // 5 on screens narrower than 640
  int32_t ShadowOffset = 0;         // text shadow offset in pixels
  int32_t PictureTextSpeed = 1'000'000;  // typing speed of string pictures

  int32_t faceGraphic = 0;
  int32_t messageWindowX = -1, messageWindowY = -1;  // -1: the default place
  int32_t choiceWindowX = -1, choiceWindowY = -1;
  int32_t decideSe = -1, cursorSe = -1, cancelSe = -1;
  int32_t initialChoice = 0;

  int16_t pageCursorX = 160, pageCursorOffsetY = 68;
  int32_t messageSpeed = 120;
  int32_t messageOpenDelay = 1;
  uint8_t choiceFadeIn = 1;
  int32_t mouseInput = 0;
  int32_t choiceCursorBlend = 0;
  int32_t choicePadX = -999, choicePadY = -999;
  std::string messagePrefix, messageSuffix;
  int32_t messageLanguageOverride = -1;
};

}  // namespace narv
