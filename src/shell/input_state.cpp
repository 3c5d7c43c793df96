// The least the input record does until the full poll is built: keys, the
// decide button (Enter, Space or Z) and the left mouse button, with newly
// pressed edges.
#include "shell/input_state.h"

#include "platform/dx.h"

namespace narv {

InputState g_Input;

void InputState::Poll() {
  DxGetKeyboardState(keys.data());
  const uint8_t decide = keys[28] | keys[57] | keys[44];
  buttonPressed[0] = decide && !buttonHeld[0];
  buttonHeld[0] = decide;
  const uint8_t left = (DxGetMouseButtons() & 1) ? 1 : 0;
  mouseLeftPressed = left && !mouseLeftHeld;
  mouseLeftHeld = left;
  f11Held = keys[87];
  f12Held = keys[88];
}

void InputState::Reset() { g_Input = InputState(); }

void HandleHotkeys() {}

}  // namespace narv
