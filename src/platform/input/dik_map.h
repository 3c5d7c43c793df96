// Keys by physical position: SDL scancodes to the keyboard-state numbering
// the callers use (1 Esc, 28 Enter, 57 Space, 200 Up, ...).
#pragma once

namespace narv::platform {

// 0 for a key the numbering has no code for.
int DikFromScancode(int scancode);

}  // namespace narv::platform
