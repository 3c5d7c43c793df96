/*
 * Opens one pad through SDL, as a game controller where SDL knows the device and as a raw joystick
 * otherwise, and translates its state into the input record. Added takes a pad when none is open
 * and ignores further ones until Removed or Close lets it go. Poll then rewrites the record's pad
 * word and direct state, and for a controller the XInput-style state as well. In both modes a
 * non-null joystick_ is what marks a pad as open.
 */
#include "platform/input/pads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/state/devices.h"

namespace narv::platform {
namespace {

SDL_GameController* Controller(void* p) { return static_cast<SDL_GameController*>(p); }
SDL_Joystick* Joystick(void* p) { return static_cast<SDL_Joystick*>(p); }

// Button n (from 1) of the pad word; the XInput order of the callers.
constexpr SDL_GameControllerButton kXInputOrder[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// The 16 buttons of the XInput state record, by bit position.
constexpr int kXStateButtons[16] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,     SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1,                                 -1,
    SDL_CONTROLLER_BUTTON_A,            SDL_CONTROLLER_BUTTON_B,             SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
};

// Scales SDL's -32768..32767 to -1000..1000 with truncation: 16384 gives 500, and -32768 still
// gives -1000.
int32_t Axis1000(int v) { return std::clamp(static_cast<int32_t>(v) * 1000 / 32767, -1000, 1000); }

// Hundredths of a degree clockwise from up, -1 when centred.
int32_t PovFromDirections(bool up, bool down, bool left, bool right) {
  // Opposite directions cancel, so left and right together count as neither. Up with right gives
  // dy -1 and dx 1, which picks row 0, column 2: 4500.
  const int dx = (right ? 1 : 0) - (left ? 1 : 0);
  const int dy = (down ? 1 : 0) - (up ? 1 : 0);
  static constexpr int32_t kPov[3][3] = {{31500, 0, 4500}, {27000, -1, 9000}, {22500, 18000, 13500}};
  return kPov[dy + 1][dx + 1];
}

// Direction bits from the stick when it leans past half way, as a d-pad would.
int StickDirections(int x, int y) {
  // The comparisons are strict, so a stick at exactly 16384 sets nothing. Each axis is tested on
  // its own, so a diagonal lean sets two bits.
  constexpr int kHalf = 16384;
  int bits = 0;
  if (y > kHalf) bits |= kPadDown;
  if (x < -kHalf) bits |= kPadLeft;
  if (x > kHalf) bits |= kPadRight;
  if (y < -kHalf) bits |= kPadUp;
  return bits;
}

int DirectionBits(bool up, bool down, bool left, bool right) {
  return (down ? kPadDown : 0) | (left ? kPadLeft : 0) | (right ? kPadRight : 0) | (up ? kPadUp : 0);
}

}  // namespace

// Only one handle is closed: a controller's joystick is borrowed from it and goes with it, so
// closing both would release the joystick twice.
PadReader::~PadReader() {
  if (controller_) SDL_GameControllerClose(Controller(controller_));
  else if (joystick_) SDL_JoystickClose(Joystick(joystick_));
}

void PadReader::Added(int deviceIndex, InputDevices& in) {
  if (joystick_) return;  // pad 1 is the first one that came
  if (SDL_IsGameController(deviceIndex)) {
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) return;
    controller_ = gc;
    joystick_ = SDL_GameControllerGetJoystick(gc);
  } else {
    joystick_ = SDL_JoystickOpen(deviceIndex);
    if (!joystick_) return;
  }
  // The device index is good only for opening, as it shifts when devices come and go. The instance
  // id stays with the device and is what Removed compares.
  instance_ = SDL_JoystickInstanceID(Joystick(joystick_));
  in.ResetPad();
  in.padConnected = true;
  in.padIsXInput = controller_ != nullptr;
}

void PadReader::Removed(int instanceId, InputDevices& in) {
  // The id check keeps the open pad when some other device is unplugged.
  if (joystick_ && instanceId == instance_) Close(in);
}

void PadReader::Close(InputDevices& in) {
  if (controller_) SDL_GameControllerClose(Controller(controller_));
  else if (joystick_) SDL_JoystickClose(Joystick(joystick_));
  controller_ = nullptr;
  joystick_ = nullptr;
  instance_ = -1;
  in.ResetPad();
  in.padConnected = false;
  in.padIsXInput = false;
}

void PadReader::Poll(InputDevices& in) {
  // With no pad open the record is left as it is, so pad bits set by a script event survive a
  // poll.
  if (!joystick_) return;
  PadDirectState& d = in.padDirect;
  std::memset(&d, 0, sizeof d);
  // The zeroing above would leave each POV at 0, which means up, so they are set to -1 for
  // centred.
  for (auto& p : d.pov) p = -1;
  if (controller_) {
    SDL_GameController* gc = Controller(controller_);
    auto button = [gc](int b) { return SDL_GameControllerGetButton(gc, static_cast<SDL_GameControllerButton>(b)) != 0; };
    auto axis = [gc](SDL_GameControllerAxis a) { return static_cast<int>(SDL_GameControllerGetAxis(gc, a)); };
    const bool up = button(SDL_CONTROLLER_BUTTON_DPAD_UP), down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    const int lx = axis(SDL_CONTROLLER_AXIS_LEFTX), ly = axis(SDL_CONTROLLER_AXIS_LEFTY);
    const int rx = axis(SDL_CONTROLLER_AXIS_RIGHTX), ry = axis(SDL_CONTROLLER_AXIS_RIGHTY);
    const int lt = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), rt = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

    int bits = DirectionBits(up, down, left, right) | StickDirections(lx, ly);
    for (int i = 0; i < static_cast<int>(std::size(kXInputOrder)); ++i) {
      if (button(kXInputOrder[i])) {
        // Buttons start at bit 4: the first, A, gives 0x10, B gives 0x20, and the tenth, the right
        // stick, gives 0x2000. The d-pad and the left stick were merged into the direction bits
        // above, so either one steers.
        bits |= 0x10 << i;
        d.buttons[i] = 128;
      }
    }
    in.padBits = bits;
    d.x = Axis1000(lx);
    d.y = Axis1000(ly);
    // The left trigger alone gives up to 1000, the right alone down to -1000, and both pulled
    // equally give 0.
    d.z = Axis1000(lt - rt);  // both triggers on one axis, as such drivers report them
    d.rx = Axis1000(rx);
    d.ry = Axis1000(ry);
    d.pov[0] = PovFromDirections(up, down, left, right);

    PadXState& x = in.padX;
    std::memset(&x, 0, sizeof x);
    // An entry of -1 has no SDL button; the test before the call keeps it from being queried and
    // leaves that slot 0.
    for (int i = 0; i < 16; ++i) x.buttons[i] = kXStateButtons[i] >= 0 && button(kXStateButtons[i]) ? 1 : 0;
    // SDL reports triggers as 0..32767, scaled here to a byte: half way, 16384, gives 127.
    x.leftTrigger = static_cast<uint8_t>(std::clamp(lt * 255 / 32767, 0, 255));
    x.rightTrigger = static_cast<uint8_t>(std::clamp(rt * 255 / 32767, 0, 255));
    // XInput sticks grow upwards; SDL's grow downwards.
    auto up16 = [](int v) { return static_cast<int16_t>(std::clamp(-v, -32768, 32767)); };
    x.thumbLX = static_cast<int16_t>(lx);
    // Negating -32768 gives 32768, one more than 16 bits can hold, so up16 works in int and clamps
    // it to 32767.
    x.thumbLY = up16(ly);
    x.thumbRX = static_cast<int16_t>(rx);
    x.thumbRY = up16(ry);
    return;
  }

  SDL_Joystick* js = Joystick(joystick_);
  const int axes = SDL_JoystickNumAxes(js);
  // The first six axes go to these fields in order, axes 6 and 7 to the two sliders, and further
  // ones are ignored.
  int32_t* axisOut[6] = {&d.x, &d.y, &d.z, &d.rx, &d.ry, &d.rz};
  for (int i = 0; i < axes && i < 8; ++i) {
    const int32_t v = Axis1000(SDL_JoystickGetAxis(js, i));
    if (i < 6) *axisOut[i] = v;
    else d.slider[i - 6] = v;
  }
  bool up = false, down = false, left = false, right = false;
  const int hats = SDL_JoystickNumHats(js);
  for (int i = 0; i < hats && i < 4; ++i) {
    const Uint8 h = SDL_JoystickGetHat(js, i);
    const bool hu = h & SDL_HAT_UP, hd = h & SDL_HAT_DOWN, hl = h & SDL_HAT_LEFT, hr = h & SDL_HAT_RIGHT;
    d.pov[i] = PovFromDirections(hu, hd, hl, hr);
    // Every hat read here fills its own POV, but only the first one feeds the direction bits of
    // the pad word.
    if (i == 0) {
      up = hu;
      down = hd;
      left = hl;
      right = hr;
    }
  }
  int bits = DirectionBits(up, down, left, right);
  // A device with fewer than two axes has no stick to read directions from, so its hat alone
  // steers.
  if (axes >= 2) bits |= StickDirections(SDL_JoystickGetAxis(js, 0), SDL_JoystickGetAxis(js, 1));
  const int buttons = SDL_JoystickNumButtons(js);
  for (int i = 0; i < buttons && i < 32; ++i) {
    if (!SDL_JoystickGetButton(js, i)) continue;
    d.buttons[i] = 128;
    // Buttons 0 to 27 fill bits 4 to 31 of the pad word. Buttons 28 to 31 have no bit left there
    // and appear only in the direct state.
    if (i < 28) bits |= 0x10 << i;
  }
  in.padBits = bits;
}

}  // namespace narv::platform
