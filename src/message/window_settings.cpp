/*
 * Applies single changes to the message settings and to the texts around a message. Numbers and
 * the font thickness go to whichever record the caller passes, while the prefix and suffix go
 * straight into the global system state. Only the thickness is limited to a range and can touch
 * the shared font handles; the other numbers are stored without a check.
 */
#include "message/window_settings.h"

#include <algorithm>
#include <utility>

#include "message/message_resources.h"
#include "state/game_state.h"

namespace narv {

void SetMessageNumber(MessageSettings& message, MessageNumber which, int32_t value) {
  // There is no default case, so a value outside the enumeration changes nothing, and a new
  // enumerator needs its own case here.
  switch (which) {
    case MessageNumber::kFaceGraphic: message.faceGraphic = value; break;
    // The cast keeps the low 16 bits as a signed number: 40000 is stored as -25536.
    case MessageNumber::kPageCursorX: message.pageCursorX = static_cast<int16_t>(value); break;
    case MessageNumber::kPageCursorOffsetY: message.pageCursorOffsetY = static_cast<int16_t>(value); break;
    case MessageNumber::kInitialChoice: message.initialChoice = value; break;
    case MessageNumber::kMessageSpeed: message.messageSpeed = value; break;
    case MessageNumber::kMessageOpenDelay: message.messageOpenDelay = value; break;
    case MessageNumber::kPictureTextSpeed: message.PictureTextSpeed = value; break;
    // Only the low 8 bits remain, so 256 is stored as 0 and -1 as 255.
    case MessageNumber::kChoiceFadeIn: message.choiceFadeIn = static_cast<uint8_t>(value); break;
    case MessageNumber::kDecideSe: message.decideSe = value; break;
    case MessageNumber::kCursorSe: message.cursorSe = value; break;
    case MessageNumber::kCancelSe: message.cancelSe = value; break;
    case MessageNumber::kShadowOffset: message.ShadowOffset = value; break;
    case MessageNumber::kChoiceCursorBlend: message.choiceCursorBlend = value; break;
    case MessageNumber::kRubyFontSize: message.RubyFontSize = value; break;
    case MessageNumber::kMouseInput: message.mouseInput = value; break;
    case MessageNumber::kMessageWindowX: message.messageWindowX = value; break;
    case MessageNumber::kMessageWindowY: message.messageWindowY = value; break;
    case MessageNumber::kChoiceWindowX: message.choiceWindowX = value; break;
    case MessageNumber::kChoiceWindowY: message.choiceWindowY = value; break;
    case MessageNumber::kChoicePadX: message.choicePadX = value; break;
    case MessageNumber::kChoicePadY: message.choicePadY = value; break;
  }
}

void SetFontThickness(MessageSettings& message, int32_t value) {
  // Out-of-range values move to the nearer end: 0 becomes 1 and 25 becomes 10.
  const int32_t thickness = std::clamp(value, 1, 10);
  // The unclamped value is compared, and before the field is overwritten, since afterwards the old
  // thickness would be gone.
  if (value != message.FontThickness) g_MessageResources.ClearFontHandles();
  message.FontThickness = thickness;
}

void SetMessagePrefix(std::string text) { g_SystemState.message.messagePrefix = std::move(text); }
void SetMessageSuffix(std::string text) { g_SystemState.message.messageSuffix = std::move(text); }

}  // namespace narv
