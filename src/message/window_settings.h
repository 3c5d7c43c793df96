// The changes the system values make to the message library's slice of the
// system state, the windows' settings and fonts (MessageSettings): they ask
// here instead of writing the fields.
#pragma once

#include <cstdint>
#include <string>

#include "state/message_settings.h"

namespace narv {

// The numbers of the windows' settings that events set one at a time, on
// the record a value goes to: the live one or a save's. A field narrower
// than 32 bits keeps the value's low bits.
enum class MessageNumber : uint8_t {
  kFaceGraphic,
  kPageCursorX,
  kPageCursorOffsetY,
  kInitialChoice,
  kMessageSpeed,
  kMessageOpenDelay,
  kPictureTextSpeed,
  kChoiceFadeIn,
  kDecideSe,
  kCursorSe,
  kCancelSe,
  kShadowOffset,
  kChoiceCursorBlend,
  kRubyFontSize,
  kMouseInput,
  kMessageWindowX,
  kMessageWindowY,
  kChoiceWindowX,
  kChoiceWindowY,
  kChoicePadX,
  kChoicePadY,
};
void SetMessageNumber(MessageSettings& message, MessageNumber which, int32_t value);

// The thickness of the message fonts, kept to 1..10. A value other than the
// current one drops the font handles made so far, so the next text makes
// them afresh.
void SetFontThickness(MessageSettings& message, int32_t value);

// The live texts put before and after every message.
void SetMessagePrefix(std::string text);
void SetMessageSuffix(std::string text);

}  // namespace narv
