// Test hook for the full pad state: axes, hat and, for an XInput-like pad,
// its trigger bytes.
#pragma once

#include "platform/dx.h"

// Connects pad 1 with these states; a null xinput makes it a plain joystick.
void PlatformTest_PadState(const PadDirectState& direct, const PadXState* xinput);
