// The one input record of the game. Everything that reacts to keys, pad or
// mouse reads this record, never the devices; the poll fills it once per
// frame and once per pass of every modal wait. The record sits with the
// shared records so that the windows, the map and the event commands can
// read it; the poll itself (reading the devices, the replay) is the shell's
// InputPoller.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dx.h"

namespace narv {

// Marks a forced mouse position or wheel value as not given.
constexpr int32_t kNoForcedValue = -1000;

struct InputState {
  // Directions use the numeric-keypad layout: 8 up, 2 down, 4 left, 6 right,
  // 7 9 1 3 the diagonals, 0 none. Flags are 0 or 1.
  uint8_t mouseLeftLast = 0, mouseRightLast = 0, mouseMiddleLast = 0;
  uint8_t upHeld = 0, downHeld = 0, leftHeld = 0, rightHeld = 0;
  uint8_t ctrlHeld = 0, shiftHeld = 0;
  uint8_t ctrlPressed = 0, shiftPressed = 0;
  uint8_t altHeld = 0;
  uint8_t upPressed = 0, downPressed = 0, leftPressed = 0, rightPressed = 0;
  // Last-pressed-wins picks: at most one of each pair is set.
  uint8_t lastVerticalUp = 0, lastVerticalDown = 0;
  uint8_t lastHorizontalLeft = 0, lastHorizontalRight = 0;
  // The one direction that counts for four-way movement.
  uint8_t single4Up = 0, single4Down = 0, single4Left = 0, single4Right = 0;
  uint8_t mouseLeftHeld = 0, mouseRightHeld = 0, mouseMiddleHeld = 0;
  uint8_t mouseLeftPressed = 0, mouseRightPressed = 0, mouseMiddlePressed = 0;
  int32_t mouseX = 0, mouseY = 0;  // game pixels, clamped to the screen
  int32_t direction8 = 0;
  int32_t direction4 = 0;
  int32_t direction4Pressed = 0;
  int32_t direction4Trigger = 0;  // pressed, or held on a key-repeat poll
  int32_t direction8Changed = 0;
  int32_t direction8Trigger = 0;
  int32_t mouseWheel = 0;
  int32_t mouseDeltaX = 0, mouseDeltaY = 0;
  int32_t verticalDirection = 0;
  int32_t verticalPressed = 0, verticalTrigger = 0;
  int32_t horizontalDirection = 0;
  int32_t horizontalPressed = 0, horizontalTrigger = 0;
  // Buttons 0 decide, 1 cancel, 2 sub, 3 the fourth button. The live ones
  // are read from the devices; the game uses buttonHeld, which a replay
  // takes from its record.
  std::array<uint8_t, 4> liveButtonHeld{};
  std::array<uint8_t, 4> liveButtonPressed{};
  std::array<uint8_t, 4> buttonHeld{};
  std::array<uint8_t, 4> buttonPressed{};
  uint8_t f2Held = 0, f2Pressed = 0, f3Held = 0, f3Pressed = 0, f4Held = 0, f4Pressed = 0;
  uint8_t f5Held = 0, f5Pressed = 0, f6Held = 0, f6Pressed = 0, f7Held = 0, f7Pressed = 0;
  uint8_t f9Held = 0, f9Pressed = 0, f8Held = 0, f8Pressed = 0;
  uint8_t f10Held = 0, f10Pressed = 0, f10Released = 0;
  uint8_t f11Held = 0, f11Pressed = 0, f12Held = 0, f12Pressed = 0;
  uint8_t screenshotKeyHeld = 0, screenshotKeyPressed = 0;
  int32_t lastMouseX = 0, lastMouseY = 0;
  int32_t rawMouseX = 0, rawMouseY = 0;  // window pixels before clamping
  std::array<uint8_t, 256> keys{};     // after the permission mask and injected keys
  std::array<uint8_t, 256> rawKeys{};  // as read, also while the window is inactive
  std::array<uint8_t, 256> previousKeys{};
  int32_t decideRepeat = 0, cancelRepeat = 0;
  int32_t decideHeldPolls = 0, cancelHeldPolls = 0;
  uint8_t enterHeld = 0, enterPressed = 0;
  int32_t padBits = 0;  // pad 1, plus 0x4000 and 0x8000 for the triggers
  // Injected by event commands for one poll.
  std::array<uint8_t, 3> forcedButton{};
  uint8_t forcedUp = 0, forcedDown = 0, forcedLeft = 0, forcedRight = 0;
  std::array<uint8_t, 256> forcedKeys{};
  uint8_t forcedMouseLeft = 0, forcedMouseMiddle = 0, forcedMouseRight = 0, forcedWheel = 0;
  int32_t forcedMouseX = kNoForcedValue, forcedMouseY = kNoForcedValue;
  int32_t forcedWheelValue = kNoForcedValue;
  // Permissions set by event commands.
  std::array<uint8_t, 256> keyEnabled = AllOnes<256>();
  std::array<uint8_t, 7> inputEnabled = AllOnes<7>();  // decide cancel sub up down left right
  std::array<uint8_t, 7> heroEnabled = AllOnes<7>();
  uint8_t mouseEnabled = 1, padEnabled = 1;
  uint8_t escHeld = 0, escPressed = 0;
  uint8_t hatTrusted = 1;  // the hat gives directions once it has read centred
  uint8_t windowsKeyHeld = 0, windowsKeyPressed = 0;
  PadDirectState padState = CentredPad();
  PadXState padXInputState{};
  uint8_t forcedEnterCopy = 0;
  int32_t hatRaw = -1, hatLastCardinal = -1, hatDirection = -1;
  int32_t stickX = 0, stickY = 0, stickRx = 0, stickRy = 0, stickZ = 0;  // -1000..1000
  int32_t leftTrigger = 0, rightTrigger = -1;  // 0..255 on an XInput pad, else -1

  // Puts g_Input back to its start state.
  static void Reset();
  // Drops the inputs injected by event commands; they last exactly one poll.
  void ClearInjected();

  static PadDirectState CentredPad() {
    PadDirectState s{};
    for (auto& p : s.pov) p = -1;
    return s;
  }

 private:
  template <size_t N>
  static constexpr std::array<uint8_t, N> AllOnes() {
    std::array<uint8_t, N> a{};
    a.fill(1);
    return a;
  }
};

extern InputState g_Input;

// Which keyboard key is down, as a keyboard code (100 + key index), or 0.
// A code of 100..355 asks about that one key. Any other code scans the
// keys a game may ask for (not the keys the buttons use: Backspace, Enter,
// Shift, Space, Caps Lock, Kana). With newOnly or remember only a key that
// was not down at the previous poll and is not `last` counts; remember
// keeps the key found in `last` (and starts from 0).
int32_t QueryKeyboardCode(bool remember, bool newOnly, int32_t& last, int32_t code);

// Which pad button is down, as a pad code (301..315 for the bits 0x10 ..
// 0x40000 of padBits), or 0. A code of 300..320 asks about that one button
// (only 301..315 can answer). Any other code takes the lowest button down.
// A button equal to `last` reads 0, so a held button is answered once;
// remember keeps the button answered in `last`, and with neither flag
// `last` starts from 0.
int32_t QueryPadCode(bool remember, bool newOnly, int32_t& last, int32_t code);

}  // namespace narv
