#include "picture/state/input_state.h"

namespace narv {

// Filled by the shell's poll (InputState::Poll), read by everything above.
InputState g_Input;

namespace {
constexpr int32_t kFirstKeyboardCode = 100, kLastKeyboardCode = 355;
constexpr int kFirstScannedKey = 2, kLastScannedKey = 146;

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
    if (i != last && in.previousKeys[static_cast<size_t>(i)] == 0) {
      last = remember ? i : 0;
      return kFirstKeyboardCode + i;
    }
  }
  last = 0;
  return 0;
}

}  // namespace narv
