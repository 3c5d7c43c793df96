#include "shell/input_state.h"

#include <algorithm>

#include "picture/state/game_state.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"

namespace narv {


namespace {

constexpr int kHatUp = 0, kHatRight = 9000, kHatDown = 18000, kHatLeft = 27000;
constexpr int kStickThreshold = 50;
constexpr int kTriggerThreshold = 10;
constexpr int kLeftTriggerBit = 0x4000, kRightTriggerBit = 0x8000;

uint8_t Newly(uint8_t held, uint8_t before) { return held && !before ? 1 : 0; }

// The hat at a diagonal counts as the one of its two cardinals that was not
// held last, so rolling the thumb from up to up-right turns right.
int HatFromDiagonal(int value, int lastCardinal) {
  switch (value) {
    case 4500: return lastCardinal == kHatUp ? kHatRight : kHatUp;
    case 13500:
      if (lastCardinal == kHatRight) return kHatDown;
      if (lastCardinal == kHatDown) return kHatRight;
      return kHatDown;
    case 22500: return lastCardinal == kHatDown ? kHatLeft : kHatDown;
    case 31500:
      if (lastCardinal == kHatLeft) return kHatUp;
      if (lastCardinal == kHatUp) return kHatLeft;
      return kHatUp;
  }
  return -1;
}

// Whether the key named by a keyboard code (100 + key index) is down.
bool CodeDown(const std::array<uint8_t, 256>& keys, int32_t code) {
  const int32_t k = code - 100;
  return k >= 0 && k < 256 && keys[k];
}

// One side of a last-pressed-wins pair: newly held takes the pick; let go
// hands it to the other side when that is held.
void TakePick(uint8_t held, uint8_t before, uint8_t otherHeld, uint8_t& mine, uint8_t& other) {
  if (held && !before) {
    mine = 1;
    other = 0;
  } else if (!held) {
    mine = 0;
    if (otherHeld) other = 1;
  }
}

bool RepeatCount(int32_t count, int32_t delay, int32_t interval) {
  return count == delay || (count > delay && (count - delay) % interval == 0);
}

}  // namespace

void InputState::ReadPad(bool active) {
  if (active && padEnabled) {
    padBits = DxGetPadInput(1);
    if (DxGetPadDirectInputState(1, &padState) != 0) padState = CentredPad();
    if (DxGetPadXInputState(1, &padXInputState) == 0) {
      if (padXInputState.leftTrigger >= kTriggerThreshold) padBits |= kLeftTriggerBit;
      if (padXInputState.rightTrigger >= kTriggerThreshold) padBits |= kRightTriggerBit;
    }
    if (DxGetPadDirectInputState(1, &padState) != 0) padState = CentredPad();
    if (padState.pov[0] == -1) hatTrusted = 1;
  } else {
    padBits = 0;
    padState = PadDirectState{};
    padState.pov[0] = -1;
  }
}

void InputState::ReadDirections(bool active) {
  const bool sticks = active && g_SystemState.useStick;
  const uint32_t hat = static_cast<uint32_t>(padState.pov[0]);
  const bool hatOn = hatTrusted && g_SystemState.useHat;
  struct Direction {
    uint8_t& held;
    uint8_t forced;
    int enabledIndex;
    bool stick;
    int key1, key2;
    bool hat;
  };
  const Direction dirs[] = {
      {upHeld, forcedUp, 3, stickY <= -kStickThreshold, kKeyUp, kKeyNumpad8,
       hat <= 4500 || (hat >= 31500 && hat <= 36000)},
      {downHeld, forcedDown, 4, stickY >= kStickThreshold, kKeyDown, kKeyNumpad2, hat >= 13500 && hat <= 22500},
      {leftHeld, forcedLeft, 5, stickX <= -kStickThreshold, kKeyLeft, kKeyNumpad4, hat >= 22500 && hat <= 31500},
      {rightHeld, forcedRight, 6, stickX >= kStickThreshold, kKeyRight, kKeyNumpad6, hat >= 4500 && hat <= 13500},
  };
  for (const Direction& d : dirs) {
    const bool enabled = active && inputEnabled[d.enabledIndex];
    d.held = d.forced || (enabled && ((sticks && d.stick) || keys[d.key1] || keys[d.key2])) || (hatOn && d.hat);
  }
}

void InputState::ReadMouse(bool active) {
  mouseLeftHeld = mouseRightHeld = mouseMiddleHeld = 0;
  mouseLeftPressed = mouseRightPressed = mouseMiddlePressed = 0;
  const bool read = active && mouseEnabled;
  // While the mouse is not read the position of the previous poll stands;
  // it is kept as read, before scaling, so it does not shrink poll by poll.
  int x = rawMouseX, y = rawMouseY;
  if (read) DxGetMousePosition(&x, &y);
  if (forcedMouseX != kNoForcedValue) x = forcedMouseX;
  if (forcedMouseY != kNoForcedValue) y = forcedMouseY;
  const bool inside = x >= 0 && x <= g_ScreenWidth && y >= 0 && y <= g_ScreenHeight;
  const int buttons = read ? DxGetMouseButtons() : 0;
  struct Button {
    uint8_t& held;
    uint8_t& pressed;
    uint8_t& last;
    uint8_t forced;
    int bit;
  };
  const Button list[] = {{mouseLeftHeld, mouseLeftPressed, mouseLeftLast, forcedMouseLeft, 1},
                         {mouseRightHeld, mouseRightPressed, mouseRightLast, forcedMouseRight, 2},
                         {mouseMiddleHeld, mouseMiddlePressed, mouseMiddleLast, forcedMouseMiddle, 4}};
  for (const Button& b : list) {
    // A button pressed outside the screen is not taken, but one pressed
    // inside stays held while dragged out.
    b.held = b.forced || (read && (buttons & b.bit) && (inside || b.last)) ? 1 : 0;
    b.pressed = Newly(b.held, b.last);
    b.last = b.held;
  }

  if (forcedWheel) {
    mouseWheel = forcedWheelValue;
  } else if (read) {
    const int notches = DxGetMouseWheel();
    // A click that focused the window can come with a wheel turn.
    mouseWheel = activeBefore_[0] && activeBefore_[1] ? notches : 0;
  }

  rawMouseX = x;
  rawMouseY = y;
  if (g_SystemState.cursorAlwaysShown == 0) {
    if (!active) {
      if (!DxGetMouseVisible()) DxSetMouseVisible(1);
    } else if (y < -1) {
      if (!DxGetMouseVisible()) DxSetMouseVisible(1);
    } else if (y >= 0) {
      if (DxGetMouseVisible()) DxSetMouseVisible(0);
    }
  }
  x = std::clamp(x, 0, std::max(0, g_ScreenWidth));
  y = std::clamp(y, 0, std::max(0, g_ScreenHeight));
  if (g_ScreenScale >= 2) {
    x /= g_ScreenScale;
    y /= g_ScreenScale;
  }
  mouseX = x;
  mouseY = y;
  mouseDeltaX = mouseX - lastMouseX;
  mouseDeltaY = mouseY - lastMouseY;
  lastMouseX = mouseX;
  lastMouseY = mouseY;
}

void InputState::ReadLiveButtons(bool active) {
  const SystemState& s = g_SystemState;
  const auto pad = [&](int i) { return (padBits & s.padMasks[i]) != 0; };
  const auto code = [&](int i) { return CodeDown(keys, s.keyboardCodes[i]); };
  liveButtonHeld[0] = forcedButton[0] || (inputEnabled[0] && (pad(0) || code(0) || keys[kKeyEnter] ||
                                                              keys[kKeySpace] || keys[kKeyNumpadEnter]));
  liveButtonHeld[1] = forcedButton[1] || (inputEnabled[1] && (pad(1) || code(1) || keys[kKeyNumpad0] ||
                                                              keys[kKeyInsert] || keys[kKeyEsc] || keys[kKeyBackspace]));
  liveButtonHeld[2] =
      forcedButton[2] || (inputEnabled[2] && (pad(2) || keys[kKeyLeftShift] || keys[kKeyRightShift] || code(2)));
  liveButtonHeld[3] = active && (padBits & kLeftTriggerBit) ? 1 : 0;
  for (int i = 0; i < 4; ++i) liveButtonPressed[i] = Newly(liveButtonHeld[i], prev_.live[i]);
  escHeld = keys[kKeyEsc];
  escPressed = Newly(escHeld, prev_.esc);
}

// During a replay the game's input comes from the record, but the frame loop
// still watches the player's own decide, cancel and sub buttons (fast
// replay, stop), read from the devices without injected input or
// permissions.
void InputState::ReadReplayButtons() {
  liveButtonHeld = {};
  liveButtonPressed = {};
  const SystemState& s = g_SystemState;
  const auto pad = [&](int i) { return (padBits & s.padMasks[i]) != 0; };
  const auto code = [&](int i) { return CodeDown(deviceKeys_, s.keyboardCodes[i]); };
  const auto& k = deviceKeys_;
  liveButtonHeld[0] = pad(0) || code(0) || k[kKeyEnter] || k[kKeySpace];
  liveButtonHeld[1] =
      pad(1) || code(1) || k[kKeyNumpad0] || k[kKeyInsert] || k[kKeyKanji] || k[kKeyEsc] || k[kKeyBackspace];
  liveButtonHeld[2] = pad(2) || k[kKeyLeftShift] || k[kKeyRightShift] || code(2);
  for (int i = 0; i < 3; ++i) liveButtonPressed[i] = Newly(liveButtonHeld[i], prev_.live[i]);
  g_ReplayRecord.PlaybackStep(upHeld, downHeld, leftHeld, rightHeld, buttonHeld[0], buttonHeld[1], buttonHeld[2],
                              buttonHeld[3]);
}

void InputState::DerivePicks() {
  // Down after up and right after left, so those win when both are new.
  TakePick(upHeld, prev_.up, downHeld, lastVerticalUp, lastVerticalDown);
  TakePick(downHeld, prev_.down, upHeld, lastVerticalDown, lastVerticalUp);
  TakePick(leftHeld, prev_.left, rightHeld, lastHorizontalLeft, lastHorizontalRight);
  TakePick(rightHeld, prev_.right, leftHeld, lastHorizontalRight, lastHorizontalLeft);

  horizontalDirection = lastHorizontalLeft ? 4 : (lastHorizontalRight ? 6 : 0);
  if (lastVerticalUp) {
    direction8 = lastHorizontalLeft ? 7 : (lastHorizontalRight ? 9 : 8);
    verticalDirection = 8;
  } else if (lastVerticalDown) {
    direction8 = lastHorizontalLeft ? 1 : (lastHorizontalRight ? 3 : 2);
    verticalDirection = 2;
  } else {
    direction8 = horizontalDirection;
    verticalDirection = 0;
  }

  // Four-way: a newly held direction takes over; when the one that counted
  // is let go, another held direction takes its place, in a fixed order.
  uint8_t* single[4] = {&single4Up, &single4Down, &single4Left, &single4Right};
  const uint8_t held[4] = {upHeld, downHeld, leftHeld, rightHeld};
  const uint8_t before[4] = {prev_.up, prev_.down, prev_.left, prev_.right};
  static constexpr int kFallback[4][3] = {{1, 2, 3}, {0, 2, 3}, {3, 0, 1}, {2, 0, 1}};
  for (int d = 0; d < 4; ++d) {
    if (held[d] && !before[d]) {
      for (int o = 0; o < 4; ++o) *single[o] = o == d ? 1 : 0;
    } else if (!held[d]) {
      *single[d] = 0;
      if (!single4Up && !single4Down && !single4Left && !single4Right) {
        for (int o : kFallback[d]) {
          if (held[o]) {
            *single[o] = 1;
            break;
          }
        }
      }
    }
  }
  static constexpr int32_t kCodes[4] = {8, 2, 4, 6};
  direction4 = 0;
  for (int d = 0; d < 4; ++d) {
    if (*single[d]) direction4 = kCodes[d];
  }

  upPressed = Newly(upHeld, prev_.up);
  downPressed = Newly(downHeld, prev_.down);
  leftPressed = Newly(leftHeld, prev_.left);
  rightPressed = Newly(rightHeld, prev_.right);
  const uint8_t pressed[4] = {upPressed, downPressed, leftPressed, rightPressed};
  direction4Pressed = 0;
  for (int d = 0; d < 4; ++d) {
    if (pressed[d]) direction4Pressed = kCodes[d];
  }
  direction8Changed = direction8 != prev_.direction8 ? direction8 : 0;
  direction4Trigger = direction4Pressed;
  direction8Trigger = direction8Changed;
  verticalPressed = (verticalDirection == 8 && upPressed) ? 8 : ((verticalDirection == 2 && downPressed) ? 2 : 0);
  horizontalPressed =
      (horizontalDirection == 6 && rightPressed) ? 6 : ((horizontalDirection == 4 && leftPressed) ? 4 : 0);
  verticalTrigger = verticalPressed;
  horizontalTrigger = horizontalPressed;
}

void InputState::DeriveRepeat() {
  // The repeat settings count frames at 60 per second; a pass may stand for
  // several frames.
  const int step = std::max(1, g_FrameStep);
  const int32_t delay = std::max(1, g_SystemState.keyRepeatDelay / step);
  const int32_t interval = std::max(1, g_SystemState.keyRepeatInterval / step);
  decideRepeat = RepeatCount(decideHeldPolls, delay, interval) ? 1 : 0;
  cancelRepeat = RepeatCount(cancelHeldPolls, delay, interval) ? 1 : 0;
  directionHeldPolls_ = (direction8 == 0 || direction8 != prev_.direction8) ? 0 : directionHeldPolls_ + 1;
  if (RepeatCount(directionHeldPolls_, delay, interval)) {
    direction4Trigger = direction4;
    direction8Trigger = direction8;
    verticalTrigger = verticalDirection;
    horizontalTrigger = horizontalDirection;
  }
}

void InputState::ReadFunctionKeys(bool active) {
  struct FunctionKey {
    uint8_t& held;
    uint8_t& pressed;
    int key;
  };
  const FunctionKey list[] = {{f2Held, f2Pressed, kKeyF2},          {f3Held, f3Pressed, kKeyF2 + 1},
                              {f4Held, f4Pressed, kKeyF2 + 2},      {f5Held, f5Pressed, kKeyF2 + 3},
                              {f6Held, f6Pressed, kKeyF2 + 4},      {f7Held, f7Pressed, kKeyF2 + 5},
                              {f8Held, f8Pressed, kKeyF2 + 6},      {f9Held, f9Pressed, kKeyF2 + 7},
                              {f10Held, f10Pressed, kKeyF10},       {f11Held, f11Pressed, kKeyF11},
                              {f12Held, f12Pressed, kKeyF12}};
  for (size_t i = 0; i < std::size(list); ++i) {
    list[i].held = active && keys[list[i].key] ? 1 : 0;
    list[i].pressed = Newly(list[i].held, prev_.function[i]);
  }
  // Inactive, every function-key flag is 0: a release is not read either.
  f10Released = active && prev_.function[8] && !f10Held ? 1 : 0;
}

// Injected inputs last exactly one poll.
void InputState::ClearInjected() {
  forcedButton = {};
  forcedUp = forcedDown = forcedLeft = forcedRight = 0;
  forcedKeys.fill(0);
  forcedMouseLeft = forcedMouseMiddle = forcedMouseRight = forcedWheel = 0;
  forcedMouseX = forcedMouseY = forcedWheelValue = kNoForcedValue;
}

void InputState::Poll() {
  if (g_ReplayActive && g_ReplayFinished) return;

  upHeld = downHeld = leftHeld = rightHeld = 0;
  ctrlHeld = shiftHeld = escHeld = 0;
  const bool active = DxIsWindowActive() != 0;
  if (deadZonePending_) {
    DxSetPadDeadZone(1, 0.15);
    deadZonePending_ = false;
  }

  ReadPad(active);

  previousKeys = keys;
  // One read serves both tables: the platform hands a short tap out only
  // once.
  rawKeys.fill(0);
  DxGetKeyboardState(rawKeys.data());
  deviceKeys_ = active ? rawKeys : std::array<uint8_t, 256>{};
  keys = deviceKeys_;

  if (active && padEnabled) {
    PadDirectState axes{};
    if (DxGetPadDirectInputState(1, &axes) != 0) axes = CentredPad();
    stickX = axes.x;
    stickY = axes.y;
    stickZ = axes.z;
    stickRx = axes.rx;
    stickRy = axes.ry;
    PadXState x{};
    const bool xinput = DxGetPadXInputState(1, &x) == 0;
    leftTrigger = xinput ? x.leftTrigger : -1;
    rightTrigger = xinput ? x.rightTrigger : -1;

    const int v = padState.pov[0];
    hatRaw = v;
    if (v % 9000 == 0) {
      hatLastCardinal = hatDirection = v;
    } else if (v % 9000 == 4500) {
      const int d = HatFromDiagonal(v, hatLastCardinal);
      if (d >= 0) hatDirection = d;
    }
  } else {
    stickX = stickY = stickZ = stickRx = stickRy = 0;
    leftTrigger = rightTrigger = -1;
    padState.pov[0] = -1;
    hatRaw = hatLastCardinal = hatDirection = -1;
  }

  for (int k = 0; k < 256; ++k) keys[k] = (keys[k] && keyEnabled[k]) || forcedKeys[k] ? 1 : 0;
  forcedEnterCopy = forcedKeys[kKeyEnter];
  direction8 = 0;
  direction4 = 0;

  if (g_ReplayActive) {
    ReadReplayButtons();
  } else {
    ReadDirections(active);
    ReadMouse(active);
    if (active) {
      ctrlHeld = keys[kKeyLeftCtrl] || keys[kKeyRightCtrl];
      shiftHeld = keys[kKeyLeftShift] || keys[kKeyRightShift];
      altHeld = keys[kKeyLeftAlt] || keys[kKeyRightAlt];
      screenshotKeyHeld = keys[kKeyPrintScreen] || keys[kKeyScrollLock] || keys[kKeyPause];
      enterHeld = keys[kKeyEnter];
      windowsKeyHeld = rawKeys[kKeyLeftWindows] || rawKeys[kKeyRightWindows];
    } else {
      ctrlHeld = shiftHeld = altHeld = screenshotKeyHeld = enterHeld = windowsKeyHeld = 0;
    }
    ctrlPressed = Newly(ctrlHeld, prev_.ctrl);
    shiftPressed = Newly(shiftHeld, prev_.shift);
    screenshotKeyPressed = Newly(screenshotKeyHeld, prev_.screenshot);
    enterPressed = Newly(enterHeld, prev_.enter);
    windowsKeyPressed = Newly(windowsKeyHeld, prev_.windowsKey);
    ReadLiveButtons(active);
    buttonHeld = liveButtonHeld;
    g_ReplayRecord.RecordPoll(ReplayInputMask(upHeld, downHeld, leftHeld, rightHeld, buttonHeld[0], buttonHeld[1],
                                              buttonHeld[2], buttonHeld[3]));
  }

  for (int i = 0; i < 4; ++i) buttonPressed[i] = Newly(buttonHeld[i], prev_.buttons[i]);
  decideHeldPolls = buttonHeld[0] ? decideHeldPolls + 1 : 0;
  cancelHeldPolls = buttonHeld[1] ? cancelHeldPolls + 1 : 0;

  DerivePicks();
  DeriveRepeat();
  ReadFunctionKeys(active);

  ClearInjected();

  prev_.ctrl = ctrlHeld;
  prev_.shift = shiftHeld;
  prev_.screenshot = screenshotKeyHeld;
  prev_.enter = enterHeld;
  prev_.windowsKey = windowsKeyHeld;
  prev_.esc = escHeld;
  prev_.live = liveButtonHeld;
  prev_.buttons = buttonHeld;
  prev_.up = upHeld;
  prev_.down = downHeld;
  prev_.left = leftHeld;
  prev_.right = rightHeld;
  prev_.function = {f2Held, f3Held, f4Held, f5Held, f6Held, f7Held, f8Held, f9Held, f10Held, f11Held, f12Held};
  prev_.direction8 = direction8;
  activeBefore_[1] = activeBefore_[0];
  activeBefore_[0] = active;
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

void HandleHotkeys() {}

}  // namespace narv
