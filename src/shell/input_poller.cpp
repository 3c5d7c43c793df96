/*
 * Turns the state of pad, keyboard and mouse into the held, pressed, direction and repeat values
 * kept in InputState. Poll drives the order: it reads the devices, applies permissions and
 * injected input, then derives directions, repeats and function keys from the held flags. During a
 * replay it steps the record instead of reading directions and mouse. Key and button presses are
 * found by comparing with prev_, the values of the poll before, so prev_ is written last; mouse
 * buttons keep their own last state in InputState.
 */
#include "shell/input_poller.h"

#include <algorithm>

#include "state/game_state.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace narv {

namespace {

// Hat values are hundredths of a degree clockwise from up, so the diagonals lie halfway between
// these, at 4500, 13500, 22500 and 31500.
constexpr int kHatUp = 0, kHatRight = 9000, kHatDown = 18000, kHatLeft = 27000;
constexpr int kStickThreshold = 50;
constexpr int kTriggerThreshold = 10;
// The analogue triggers are folded into the pad's button bits under these two values, so a pad
// mask can name them like a button.
constexpr int kLeftTriggerBit = 0x4000, kRightTriggerBit = 0x8000;

uint8_t Newly(uint8_t held, uint8_t before) { return held && !before ? 1 : 0; }

// The hat at a diagonal counts as the one of its two cardinals that was not
// held last, so rolling the thumb from up to up-right turns right.
int HatFromDiagonal(int value, int lastCardinal) {
  switch (value) {
    case 4500:
      return lastCardinal == kHatUp ? kHatRight : kHatUp;
    case 13500:
      if (lastCardinal == kHatRight) return kHatDown;
      if (lastCardinal == kHatDown) return kHatRight;
      return kHatDown;
    case 22500:
      return lastCardinal == kHatDown ? kHatLeft : kHatDown;
    case 31500:
      if (lastCardinal == kHatLeft) return kHatUp;
      if (lastCardinal == kHatUp) return kHatLeft;
      return kHatUp;
  }
  // Reached for a value that is none of the four diagonals; Poll then leaves the hat direction as
  // it was.
  return -1;
}

// Whether the key named by a keyboard code (100 + key index) is down.
bool CodeDown(const std::array<uint8_t, 256>& keys, int32_t code) {
  // A code from a save may be any int32.
  const int64_t k = int64_t{code} - 100;
  // Code 100 is key index 0 and code 355 is index 255; anything outside answers false. The
  // subtraction is done in 64 bits because a code near the lowest int32 would overflow.
  return k >= 0 && k < 256 && keys[static_cast<size_t>(k)];
}

// One side of a last-pressed-wins pair: newly held takes the pick; let go
// hands it to the other side when that is held.
void TakePick(uint8_t held, uint8_t before, uint8_t otherHeld, uint8_t& mine, uint8_t& other) {
  // With left held, a new press of right gives right the pick and clears left. When right is let
  // go while left is still down, the pick returns to left.
  if (held && !before) {
    mine = 1;
    other = 0;
  } else if (!held) {
    mine = 0;
    if (otherHeld) other = 1;
  }
}

// With a delay of 20 and an interval of 5 this is true at counts 20, 25, 30 and so on. The
// interval must not be 0, which DeriveRepeat ensures.
bool RepeatCount(int32_t count, int32_t delay, int32_t interval) {
  return count == delay || (count > delay && (count - delay) % interval == 0);
}

}  // namespace

void InputPoller::ReadPad(InputState& in, bool active) {
  if (active && in.padEnabled) {
    in.padBits = DxGetPadInput(1);
    // The pad calls answer 0 on success, so a failed read is replaced by a centred pad and no
    // stale axis or hat value stays in force.
    if (DxGetPadDirectInputState(1, &in.padState) != 0) in.padState = InputState::CentredPad();
    if (DxGetPadXInputState(1, &in.padXInputState) == 0) {
      if (in.padXInputState.leftTrigger >= kTriggerThreshold) in.padBits |= kLeftTriggerBit;
      if (in.padXInputState.rightTrigger >= kTriggerThreshold) in.padBits |= kRightTriggerBit;
    }
    if (DxGetPadDirectInputState(1, &in.padState) != 0) in.padState = InputState::CentredPad();
    // A hat counts for directions once it has been seen centred, so one that reports a fixed
    // direction from the start does not move the hero.
    if (in.padState.pov[0] == -1) in.hatTrusted = 1;
  } else {
    in.padBits = 0;
    in.padState = PadDirectState{};
    // A hat value of 0 means up, so an unread pad needs -1 here or it would count as held upwards.
    in.padState.pov[0] = -1;
  }
}

// Needs the sticks and the filtered key table of this poll, so Poll fills both before calling it.
void InputPoller::ReadDirections(InputState& in, bool active) {
  const bool sticks = active && g_SystemState.useStick;
  // A centred hat, -1, becomes 4294967295 as unsigned and falls outside the four ranges below, so
  // no separate test for it is needed.
  const uint32_t hat = static_cast<uint32_t>(in.padState.pov[0]);
  const bool hatOn = in.hatTrusted && g_SystemState.useHat;
  struct Direction {
    uint8_t& held;
    uint8_t forced;
    int enabledIndex;
    bool stick;
    int key1, key2;
    bool hat;
  };
  // The ranges share their end points: a hat at 4500 holds both up and right, and at 9000 right
  // alone. The entries refer to the flags in InputState, so writing held in the loop sets them
  // directly.
  const Direction dirs[] = {
      {in.upHeld, in.forcedUp, 3, in.stickY <= -kStickThreshold, kKeyUp, kKeyNumpad8,
       hat <= 4500 || (hat >= 31500 && hat <= 36000)},
      {in.downHeld, in.forcedDown, 4, in.stickY >= kStickThreshold, kKeyDown, kKeyNumpad2,
       hat >= 13500 && hat <= 22500},
      {in.leftHeld, in.forcedLeft, 5, in.stickX <= -kStickThreshold, kKeyLeft, kKeyNumpad4,
       hat >= 22500 && hat <= 31500},
      {in.rightHeld, in.forcedRight, 6, in.stickX >= kStickThreshold, kKeyRight, kKeyNumpad6,
       hat >= 4500 && hat <= 13500},
  };
  for (const Direction& d : dirs) {
    // The permission indexes 3 to 6 are the four directions; 0 to 2 belong to the buttons. A
    // forced direction bypasses both the permission and the window's focus.
    const bool enabled = active && in.inputEnabled[d.enabledIndex];
    d.held = d.forced || (enabled && ((sticks && d.stick) || in.keys[d.key1] || in.keys[d.key2])) || (hatOn && d.hat);
  }
}

void InputPoller::ReadMouse(InputState& in, bool active) {
  in.mouseLeftHeld = in.mouseRightHeld = in.mouseMiddleHeld = 0;
  in.mouseLeftPressed = in.mouseRightPressed = in.mouseMiddlePressed = 0;
  const bool read = active && in.mouseEnabled;
  // While the mouse is not read the position of the previous poll stands;
  // it is kept as read, before scaling, so it does not shrink poll by poll.
  int x = in.rawMouseX, y = in.rawMouseY;
  if (read) DxGetMousePosition(&x, &y);
  // Each axis can be forced on its own, and a forced position works even while the mouse is not
  // read.
  if (in.forcedMouseX != kNoForcedValue) x = in.forcedMouseX;
  if (in.forcedMouseY != kNoForcedValue) y = in.forcedMouseY;
  // Tested in unscaled screen pixels, before the clamp below, since a clamped position would
  // always count as inside.
  const bool inside = x >= 0 && x <= g_RunSettings.screenWidth && y >= 0 && y <= g_RunSettings.screenHeight;
  // Read also when not taken: a click made meanwhile is not taken later.
  const int latest = DxGetMouseButtons();
  const int buttons = read ? latest : 0;
  struct Button {
    uint8_t& held;
    uint8_t& pressed;
    uint8_t& last;
    uint8_t forced;
    int bit;
  };
  const Button list[] = {{in.mouseLeftHeld, in.mouseLeftPressed, in.mouseLeftLast, in.forcedMouseLeft, 1},
                         {in.mouseRightHeld, in.mouseRightPressed, in.mouseRightLast, in.forcedMouseRight, 2},
                         {in.mouseMiddleHeld, in.mouseMiddlePressed, in.mouseMiddleLast, in.forcedMouseMiddle, 4}};
  for (const Button& b : list) {
    // A button pressed outside the screen is not taken, but one pressed
    // inside stays held while dragged out.
    b.held = b.forced || (read && (buttons & b.bit) && (inside || b.last)) ? 1 : 0;
    // The last state must be replaced after this comparison, or a press would never be seen.
    b.pressed = Newly(b.held, b.last);
    b.last = b.held;
  }

  if (in.forcedWheel) {
    in.mouseWheel = in.forcedWheelValue;
  } else if (read) {
    // The wheel is taken when the two polls before this one were active too, so the first two
    // polls after the window gains focus give 0.
    const int notches = DxGetMouseWheel();
    // A click that focused the window can come with a wheel turn.
    in.mouseWheel = activeBefore_[0] && activeBefore_[1] ? notches : 0;
  }

  in.rawMouseX = x;
  in.rawMouseY = y;
  // Uses the position before the clamp, because a pointer above the picture has a negative y. At
  // exactly -1 the visibility stays as it is, which leaves a gap between showing and hiding.
  if (g_SystemState.cursorAlwaysShown == 0) {
    if (!active) {
      if (!DxGetMouseVisible()) DxSetMouseVisible(1);
    } else if (y < -1) {
      if (!DxGetMouseVisible()) DxSetMouseVisible(1);
    } else if (y >= 0) {
      if (DxGetMouseVisible()) DxSetMouseVisible(0);
    }
  }
  // The inner max keeps the upper bound from falling below the lower one, for which std::clamp is
  // undefined.
  x = std::clamp(x, 0, std::max(0, g_RunSettings.screenWidth));
  y = std::clamp(y, 0, std::max(0, g_RunSettings.screenHeight));
  // With a width of 640 and a scale of 2, a raw x of 700 is clamped to 640 and becomes 320. The
  // deltas below are therefore in scaled pixels too.
  if (g_RunSettings.screenScale >= 2) {
    x /= g_RunSettings.screenScale;
    y /= g_RunSettings.screenScale;
  }
  in.mouseX = x;
  in.mouseY = y;
  in.mouseDeltaX = in.mouseX - in.lastMouseX;
  in.mouseDeltaY = in.mouseY - in.lastMouseY;
  in.lastMouseX = in.mouseX;
  in.lastMouseY = in.mouseY;
}

void InputPoller::ReadLiveButtons(InputState& in, bool active) {
  const SystemState& s = g_SystemState;
  const auto pad = [&](int i) { return (in.padBits & s.padMasks[i]) != 0; };
  const auto code = [&](int i) { return CodeDown(in.keys, s.keyboardCodes[i]); };
  // in.keys has already been through the key permissions and the forced keys; the button's own
  // permission comes on top, and a forced button passes it.
  in.liveButtonHeld[0] = in.forcedButton[0] || (in.inputEnabled[0] && (pad(0) || code(0) || in.keys[kKeyEnter] ||
                                                                       in.keys[kKeySpace] || in.keys[kKeyNumpadEnter]));
  in.liveButtonHeld[1] =
      in.forcedButton[1] || (in.inputEnabled[1] && (pad(1) || code(1) || in.keys[kKeyNumpad0] || in.keys[kKeyInsert] ||
                                                    in.keys[kKeyEsc] || in.keys[kKeyBackspace]));
  in.liveButtonHeld[2] =
      in.forcedButton[2] ||
      (in.inputEnabled[2] && (pad(2) || in.keys[kKeyLeftShift] || in.keys[kKeyRightShift] || code(2)));
  // The fourth button is the left trigger bit alone, with no permission or forced value applied.
  in.liveButtonHeld[3] = active && (in.padBits & kLeftTriggerBit) ? 1 : 0;
  for (int i = 0; i < 4; ++i) in.liveButtonPressed[i] = Newly(in.liveButtonHeld[i], prev_.live[i]);
  in.escHeld = in.keys[kKeyEsc];
  in.escPressed = Newly(in.escHeld, prev_.esc);
}

// During a replay the game's input comes from the record, but the frame loop
// still watches the player's own decide, cancel and sub buttons (fast
// replay, stop), read from the devices without injected input or
// permissions.
void InputPoller::ReadReplayButtons(InputState& in) {
  in.liveButtonHeld = {};
  in.liveButtonPressed = {};
  const SystemState& s = g_SystemState;
  const auto pad = [&](int i) { return (in.padBits & s.padMasks[i]) != 0; };
  // Looks at deviceKeys_ rather than in.keys, so keys forced or disabled by the game do not reach
  // the player's replay controls.
  const auto code = [&](int i) { return CodeDown(deviceKeys_, s.keyboardCodes[i]); };
  const auto& k = deviceKeys_;
  in.liveButtonHeld[0] = pad(0) || code(0) || k[kKeyEnter] || k[kKeySpace];
  in.liveButtonHeld[1] =
      pad(1) || code(1) || k[kKeyNumpad0] || k[kKeyInsert] || k[kKeyKanji] || k[kKeyEsc] || k[kKeyBackspace];
  in.liveButtonHeld[2] = pad(2) || k[kKeyLeftShift] || k[kKeyRightShift] || code(2);
  // Compared with the live buttons of the last poll; the replayed game buttons have their own
  // history in prev_.buttons, and mixing the two would invent presses.
  for (int i = 0; i < 3; ++i) in.liveButtonPressed[i] = Newly(in.liveButtonHeld[i], prev_.live[i]);
  g_Shell.replay.record.PlaybackStep(in.upHeld, in.downHeld, in.leftHeld, in.rightHeld, in.buttonHeld[0], in.buttonHeld[1],
                              in.buttonHeld[2], in.buttonHeld[3]);
}

void InputPoller::DerivePicks(InputState& in) {
  // Down after up and right after left, so those win when both are new.
  TakePick(in.upHeld, prev_.up, in.downHeld, in.lastVerticalUp, in.lastVerticalDown);
  TakePick(in.downHeld, prev_.down, in.upHeld, in.lastVerticalDown, in.lastVerticalUp);
  TakePick(in.leftHeld, prev_.left, in.rightHeld, in.lastHorizontalLeft, in.lastHorizontalRight);
  TakePick(in.rightHeld, prev_.right, in.leftHeld, in.lastHorizontalRight, in.lastHorizontalLeft);

  // Directions are numbered as on a numeric keypad: 4 left, 6 right, 8 up, 2 down, and the corners
  // for diagonals, so up with right gives 9.
  in.horizontalDirection = in.lastHorizontalLeft ? 4 : (in.lastHorizontalRight ? 6 : 0);
  if (in.lastVerticalUp) {
    in.direction8 = in.lastHorizontalLeft ? 7 : (in.lastHorizontalRight ? 9 : 8);
    in.verticalDirection = 8;
  } else if (in.lastVerticalDown) {
    in.direction8 = in.lastHorizontalLeft ? 1 : (in.lastHorizontalRight ? 3 : 2);
    in.verticalDirection = 2;
  } else {
    in.direction8 = in.horizontalDirection;
    in.verticalDirection = 0;
  }

  // Four-way: a newly held direction takes over; when the one that counted
  // is let go, another held direction takes its place, in a fixed order.
  uint8_t* single[4] = {&in.single4Up, &in.single4Down, &in.single4Left, &in.single4Right};
  const uint8_t held[4] = {in.upHeld, in.downHeld, in.leftHeld, in.rightHeld};
  const uint8_t before[4] = {prev_.up, prev_.down, prev_.left, prev_.right};
  // Rows and entries index up, down, left, right. Letting go of left tries right first, then up,
  // then down.
  static constexpr int kFallback[4][3] = {{1, 2, 3}, {0, 2, 3}, {3, 0, 1}, {2, 0, 1}};
  for (int d = 0; d < 4; ++d) {
    // When two directions are new in the same poll the later one in this order wins: up and right
    // together leave right.
    if (held[d] && !before[d]) {
      for (int o = 0; o < 4; ++o) *single[o] = o == d ? 1 : 0;
    } else if (!held[d]) {
      *single[d] = 0;
      // Letting go of a direction that did not count changes nothing, since another is still
      // marked.
      if (!in.single4Up && !in.single4Down && !in.single4Left && !in.single4Right) {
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
  in.direction4 = 0;
  for (int d = 0; d < 4; ++d) {
    if (*single[d]) in.direction4 = kCodes[d];
  }

  in.upPressed = Newly(in.upHeld, prev_.up);
  in.downPressed = Newly(in.downHeld, prev_.down);
  in.leftPressed = Newly(in.leftHeld, prev_.left);
  in.rightPressed = Newly(in.rightHeld, prev_.right);
  const uint8_t pressed[4] = {in.upPressed, in.downPressed, in.leftPressed, in.rightPressed};
  in.direction4Pressed = 0;
  for (int d = 0; d < 4; ++d) {
    // The last new press in the order wins here as well, so up and left pressed together give 4.
    if (pressed[d]) in.direction4Pressed = kCodes[d];
  }
  // Zero when nothing changed and also when the direction was let go, so a release is not reported
  // as a change.
  in.direction8Changed = in.direction8 != prev_.direction8 ? in.direction8 : 0;
  // The triggers start as the plain presses; DeriveRepeat replaces them with the held directions
  // on repeat polls, so it has to run after this.
  in.direction4Trigger = in.direction4Pressed;
  in.direction8Trigger = in.direction8Changed;
  // A press counts for the axis when it also holds the pick: with up held, a new press of down
  // gives 2.
  in.verticalPressed =
      (in.verticalDirection == 8 && in.upPressed) ? 8 : ((in.verticalDirection == 2 && in.downPressed) ? 2 : 0);
  in.horizontalPressed =
      (in.horizontalDirection == 6 && in.rightPressed) ? 6 : ((in.horizontalDirection == 4 && in.leftPressed) ? 4 : 0);
  in.verticalTrigger = in.verticalPressed;
  in.horizontalTrigger = in.horizontalPressed;
}

void InputPoller::DeriveRepeat(InputState& in) {
  // The repeat settings count frames at 60 per second; a pass may stand for
  // several frames.
  const int step = std::max(1, g_RunSettings.frameStep);
  // With a step of 2, a delay of 20 frames becomes 10 polls and an interval of 5 becomes 2. The
  // lower limit of 1 keeps the remainder in RepeatCount from dividing by zero.
  const int32_t delay = std::max(1, g_SystemState.keyRepeatDelay / step);
  const int32_t interval = std::max(1, g_SystemState.keyRepeatInterval / step);
  in.decideRepeat = RepeatCount(in.decideHeldPolls, delay, interval) ? 1 : 0;
  in.cancelRepeat = RepeatCount(in.cancelHeldPolls, delay, interval) ? 1 : 0;
  // Starts at 0 on the poll where the direction changes, while the button counts start at 1 on the
  // press. Turning from up to up-right starts the delay again.
  directionHeldPolls_ = (in.direction8 == 0 || in.direction8 != prev_.direction8) ? 0 : directionHeldPolls_ + 1;
  if (RepeatCount(directionHeldPolls_, delay, interval)) {
    in.direction4Trigger = in.direction4;
    in.direction8Trigger = in.direction8;
    in.verticalTrigger = in.verticalDirection;
    in.horizontalTrigger = in.horizontalDirection;
  }
}

void InputPoller::ReadFunctionKeys(InputState& in, bool active) {
  struct FunctionKey {
    uint8_t& held;
    uint8_t& pressed;
    int key;
  };
  // The order must match the list stored in prev_.function at the end of Poll, and entry 8 must
  // stay F10 for the release test below. The key indexes of F2 to F9 are taken to be consecutive.
  const FunctionKey list[] = {{in.f2Held, in.f2Pressed, kKeyF2},     {in.f3Held, in.f3Pressed, kKeyF2 + 1},
                              {in.f4Held, in.f4Pressed, kKeyF2 + 2}, {in.f5Held, in.f5Pressed, kKeyF2 + 3},
                              {in.f6Held, in.f6Pressed, kKeyF2 + 4}, {in.f7Held, in.f7Pressed, kKeyF2 + 5},
                              {in.f8Held, in.f8Pressed, kKeyF2 + 6}, {in.f9Held, in.f9Pressed, kKeyF2 + 7},
                              {in.f10Held, in.f10Pressed, kKeyF10},  {in.f11Held, in.f11Pressed, kKeyF11},
                              {in.f12Held, in.f12Pressed, kKeyF12}};
  for (size_t i = 0; i < std::size(list); ++i) {
    list[i].held = active && in.keys[list[i].key] ? 1 : 0;
    list[i].pressed = Newly(list[i].held, prev_.function[i]);
  }
  // Inactive, every function-key flag is 0: a release is not read either.
  in.f10Released = active && prev_.function[8] && !in.f10Held ? 1 : 0;
}

void InputPoller::Poll(InputState& in) {
  // Once a replay has finished the whole input state is left as the last poll made it.
  if (g_Shell.replay.active && g_Shell.replay.finished) return;

  in.upHeld = in.downHeld = in.leftHeld = in.rightHeld = 0;
  in.ctrlHeld = in.shiftHeld = in.escHeld = 0;
  const bool active = DxIsWindowActive() != 0;
  // The pad's dead zone is set in the first poll that gets this far and then left alone.
  if (deadZonePending_) {
    DxSetPadDeadZone(1, 0.15);
    deadZonePending_ = false;
  }

  ReadPad(in, active);

  // Taken before the table is overwritten, so it holds last poll's keys with permissions and
  // forced keys applied.
  in.previousKeys = in.keys;
  // One read serves both tables: the platform hands a short tap out only
  // once.
  in.rawKeys.fill(0);
  DxGetKeyboardState(in.rawKeys.data());
  // Without focus the device table is empty, while rawKeys keeps what was read.
  deviceKeys_ = active ? in.rawKeys : std::array<uint8_t, 256>{};
  in.keys = deviceKeys_;

  if (active && in.padEnabled) {
    PadDirectState axes{};
    if (DxGetPadDirectInputState(1, &axes) != 0) axes = InputState::CentredPad();
    in.stickX = axes.x;
    in.stickY = axes.y;
    in.stickZ = axes.z;
    in.stickRx = axes.rx;
    in.stickRy = axes.ry;
    PadXState x{};
    const bool xinput = DxGetPadXInputState(1, &x) == 0;
    // -1 means there is no XInput reading, as distinct from 0 for a trigger that is not pulled.
    in.leftTrigger = xinput ? x.leftTrigger : -1;
    in.rightTrigger = xinput ? x.rightTrigger : -1;

    const int v = in.padState.pov[0];
    in.hatRaw = v;
    // In C++ -1 % 9000 is -1, so a centred hat matches neither branch and changes hatRaw alone.
    if (v % 9000 == 0) {
      in.hatLastCardinal = in.hatDirection = v;
    } else if (v % 9000 == 4500) {
      // The last cardinal is not updated here: a thumb resting on a diagonal would otherwise flip
      // between its two neighbours on every poll.
      const int d = HatFromDiagonal(v, in.hatLastCardinal);
      if (d >= 0) in.hatDirection = d;
    }
  } else {
    in.stickX = in.stickY = in.stickZ = in.stickRx = in.stickRy = 0;
    in.leftTrigger = in.rightTrigger = -1;
    in.padState.pov[0] = -1;
    in.hatRaw = in.hatLastCardinal = in.hatDirection = -1;
  }

  // The permission filters the device's key, while a forced key counts regardless of permission or
  // focus.
  for (int k = 0; k < 256; ++k) in.keys[k] = (in.keys[k] && in.keyEnabled[k]) || in.forcedKeys[k] ? 1 : 0;
  in.forcedEnterCopy = in.forcedKeys[kKeyEnter];
  in.direction8 = 0;
  in.direction4 = 0;

  if (g_Shell.replay.active) {
    ReadReplayButtons(in);
  } else {
    ReadDirections(in, active);
    ReadMouse(in, active);
    if (active) {
      in.ctrlHeld = in.keys[kKeyLeftCtrl] || in.keys[kKeyRightCtrl];
      in.shiftHeld = in.keys[kKeyLeftShift] || in.keys[kKeyRightShift];
      in.altHeld = in.keys[kKeyLeftAlt] || in.keys[kKeyRightAlt];
      in.screenshotKeyHeld = in.keys[kKeyPrintScreen] || in.keys[kKeyScrollLock] || in.keys[kKeyPause];
      in.enterHeld = in.keys[kKeyEnter];
      // Read from the raw table, so key permissions cannot hide the Windows key from the
      // full-screen recovery in the hotkeys.
      in.windowsKeyHeld = in.rawKeys[kKeyLeftWindows] || in.rawKeys[kKeyRightWindows];
    } else {
      in.ctrlHeld = in.shiftHeld = in.altHeld = in.screenshotKeyHeld = in.enterHeld = in.windowsKeyHeld = 0;
    }
    in.ctrlPressed = Newly(in.ctrlHeld, prev_.ctrl);
    in.shiftPressed = Newly(in.shiftHeld, prev_.shift);
    in.screenshotKeyPressed = Newly(in.screenshotKeyHeld, prev_.screenshot);
    in.enterPressed = Newly(in.enterHeld, prev_.enter);
    in.windowsKeyPressed = Newly(in.windowsKeyHeld, prev_.windowsKey);
    ReadLiveButtons(in, active);
    in.buttonHeld = in.liveButtonHeld;
    // Recorded after permissions and forced input, so the record holds what the game itself
    // received.
    g_Shell.replay.record.RecordPoll(ReplayInputMask(in.upHeld, in.downHeld, in.leftHeld, in.rightHeld, in.buttonHeld[0],
                                              in.buttonHeld[1], in.buttonHeld[2], in.buttonHeld[3]));
  }

  // From here on live and replayed input take the same path.
  for (int i = 0; i < 4; ++i) in.buttonPressed[i] = Newly(in.buttonHeld[i], prev_.buttons[i]);
  in.decideHeldPolls = in.buttonHeld[0] ? in.decideHeldPolls + 1 : 0;
  in.cancelHeldPolls = in.buttonHeld[1] ? in.cancelHeldPolls + 1 : 0;

  DerivePicks(in);
  DeriveRepeat(in);
  ReadFunctionKeys(in, active);

  // Comes after the last use of the forced values in this poll.
  in.ClearInjected();

  prev_.ctrl = in.ctrlHeld;
  prev_.shift = in.shiftHeld;
  prev_.screenshot = in.screenshotKeyHeld;
  prev_.enter = in.enterHeld;
  prev_.windowsKey = in.windowsKeyHeld;
  prev_.esc = in.escHeld;
  prev_.live = in.liveButtonHeld;
  prev_.buttons = in.buttonHeld;
  prev_.up = in.upHeld;
  prev_.down = in.downHeld;
  prev_.left = in.leftHeld;
  prev_.right = in.rightHeld;
  prev_.function = {in.f2Held, in.f3Held, in.f4Held,  in.f5Held,  in.f6Held, in.f7Held,
                    in.f8Held, in.f9Held, in.f10Held, in.f11Held, in.f12Held};
  prev_.direction8 = in.direction8;
  // The older entry is moved first; the other way round both would hold this poll's focus and the
  // wheel test would lose a poll.
  activeBefore_[1] = activeBefore_[0];
  activeBefore_[0] = active;
}

}  // namespace narv
