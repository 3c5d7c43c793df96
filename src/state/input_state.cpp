/*
 * Answers key and pad-button questions from g_Input and restores that record's start values. Both
 * queries only read the record, so their answers are as fresh as the last poll that filled it. The
 * memory between calls lives in the caller's `last`: the keyboard query stores a key index there,
 * the pad query a full pad code, so one variable cannot serve both.
 */
#include "state/input_state.h"

namespace narv {

// Filled by the shell's poll (InputPoller::Poll), read by everything above.
InputState g_Input;

namespace {
// Codes are key index plus 100, so 100..355 covers exactly the 256 entries of keys.
constexpr int32_t kFirstKeyboardCode = 100, kLastKeyboardCode = 355;
constexpr int kFirstScannedKey = 2, kLastScannedKey = 146;
// Pad codes 301..315 name the button bits 0x10 .. 0x40000; a query may ask
// for any code of 300..320, of which only those can be down.
constexpr int32_t kFirstPadCode = 301, kLastPadCode = 315;
constexpr int32_t kAskedPadCodeFirst = 300, kAskedPadCodeLast = 320;
// Code 303 gives 0x10 << 2 = 0x40. The code must be within 301..315: 300 would shift by a negative
// count.
int32_t PadCodeMask(int32_t code) { return int32_t{0x10} << (code - kFirstPadCode); }

bool ButtonKey(int index) {
  switch (index) {
    case 14:   // Backspace
    case 28:   // Enter
    case 42:   // left Shift
    case 54:   // right Shift
    case 57:   // Space
    case 58:   // Caps Lock
    case 112:  // Kana
      return true;
    default:
      return false;
  }
}
}  // namespace

int32_t QueryKeyboardCode(bool remember, bool newOnly, int32_t& last, int32_t code) {
  const InputState& in = g_Input;
  if (remember) last = 0;
  if (code >= kFirstKeyboardCode && code <= kLastKeyboardCode) {
    return in.keys[static_cast<size_t>(code - kFirstKeyboardCode)] == 1 ? code : 0;
  }
  for (int i = kFirstScannedKey; i <= kLastScannedKey; ++i) {
    if (ButtonKey(i) || in.keys[static_cast<size_t>(i)] != 1) continue;
    if (!remember && !newOnly) return kFirstKeyboardCode + i;
    // With remember, `last` was cleared on entry and previousKeys alone decides; the comparison
    // with `last` matters for newOnly by itself.
    if (i != last && in.previousKeys[static_cast<size_t>(i)] == 0) {
      last = remember ? i : 0;
      return kFirstKeyboardCode + i;
    }
  }
  last = 0;
  return 0;
}

int32_t QueryPadCode(bool remember, bool newOnly, int32_t& last, int32_t code) {
  if (!remember && !newOnly) last = 0;
  const int32_t bits = g_Input.padBits;
  const auto answer = [&](int32_t found) -> int32_t {
    // With remember, holding 303 answers 303 once and then 0; releasing it clears `last`, so the
    // next press answers again.
    if (last == found) return 0;
    last = remember ? found : 0;
    return found;
  };
  if (code >= kAskedPadCodeFirst && code <= kAskedPadCodeLast) {
    // The range test must come before the mask, because 300 and 316..320 are accepted questions
    // without a button bit.
    if (code >= kFirstPadCode && code <= kLastPadCode && (bits & PadCodeMask(code)) != 0) return answer(code);
    last = 0;
    return 0;
  }
  for (int32_t c = kFirstPadCode; c <= kLastPadCode; ++c) {
    if ((bits & PadCodeMask(c)) != 0) return answer(c);
  }
  last = 0;
  return 0;
}

void InputState::ClearInjected() {
  forcedButton = {};
  forcedUp = forcedDown = forcedLeft = forcedRight = 0;
  forcedKeys.fill(0);
  forcedMouseLeft = forcedMouseMiddle = forcedMouseRight = forcedWheel = 0;
  // Zero is a real mouse coordinate, so "not given" needs its own value.
  forcedMouseX = forcedMouseY = forcedWheelValue = kNoForcedValue;
}

void InputState::Reset() {
  InputState& in = g_Input;
  in.keys.fill(0);
  in.previousKeys.fill(0);
  in.keyEnabled.fill(1);
  in.inputEnabled.fill(1);
  in.heroEnabled.fill(1);
  in.mouseEnabled = in.padEnabled = 1;
  in.ClearInjected();
  in.escHeld = in.escPressed = 0;
  in.screenshotKeyHeld = in.screenshotKeyPressed = 0;
  in.lastVerticalUp = in.lastVerticalDown = in.lastHorizontalLeft = in.lastHorizontalRight = 0;
  in.padBits = 0;
  in.mouseWheel = 0;
  in.mouseDeltaX = in.mouseDeltaY = 0;
  in.lastMouseX = in.lastMouseY = 0;
  in.decideRepeat = in.cancelRepeat = 0;
  in.decideHeldPolls = in.cancelHeldPolls = 0;
  in.hatTrusted = 1;
  in.hatRaw = in.hatLastCardinal = in.hatDirection = -1;
  in.stickX = in.stickY = in.stickRx = in.stickRy = in.stickZ = 0;
  in.leftTrigger = 0;
}

}  // namespace narv
