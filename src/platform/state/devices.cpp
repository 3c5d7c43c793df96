/*
 * Input events change one shared InputDevices record, and the Dx functions answer the game's polls
 * from it. A press is kept twice, as held now and as latched since the last read, so a tap that
 * begins and ends between two polls still shows once. Reading the keyboard, the mouse buttons or
 * the wheel uses up what was gathered, so a second read straight after may see less. Pad reads
 * answer for pad 1 alone, and while it is connected.
 */
#include "platform/state/devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dx_keys.h"
#include "platform/state/backend_interface.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {
bool IsModifier(int dik) {
  switch (dik) {
    case kKeyLeftShift: case kKeyRightShift: case kKeyLeftCtrl: case kKeyRightCtrl:
    case kKeyLeftAlt: case kKeyRightAlt: case kKeyLeftWindows: case kKeyRightWindows:
      return true;
    default:
      return false;
  }
}
}  // namespace

void InputDevices::KeyDown(int dik) {
  if (dik < 0 || dik > 255) return;
  down[dik] = 1;
  latched[dik] = 1;
  ++presses[dik];
  if (!IsModifier(dik)) keyPressedSinceRead = true;
}

// If a read falls between Shift down and F11 down, it clears Shift's latch; F11 then raises
// keyPressedSinceRead, so letting Shift go before the next read latches it again. A release of a
// key that is not down latches nothing.
void InputDevices::KeyUp(int dik) {
  if (dik < 0 || dik > 255) return;
  // A modifier let go after a key it was held for, before the read that
  // sees the key, still counts as held with it: a quick Shift+F11 is
  // Shift+F11 however the poll falls between its four events.
  if (down[dik] && IsModifier(dik) && keyPressedSinceRead) latched[dik] = 1;
  down[dik] = 0;
}

// Taps not yet read are dropped too, while the press counts, the wheel and the touches stay.
void InputDevices::ReleaseAll() {
  down.fill(0);
  latched.fill(0);
  keyPressedSinceRead = false;
  mouseButtons = 0;
  mouseLatched = 0;
}

void InputDevices::SetMouseButtons(int buttons) {
  // Latches newly pressed buttons alone, so it must run before mouseButtons is overwritten: going
  // from 1 to 3 gives 3 & ~1 = 2.
  mouseLatched |= buttons & ~mouseButtons;
  mouseButtons = buttons;
}

void InputDevices::Compose(const std::string& text, int cursor, int selected) {
  // Compares with the old composition, so it has to come before the assignment; empty following
  // empty raises nothing.
  if (text.empty() && !composition.empty()) compositionEnded = true;
  composition = text;
  compositionCursor = std::max(0, cursor);
  compositionSelected = std::max(0, selected);
}

void InputDevices::PlaceCaret(int x, int y, int height) {
  if (x == caretX && y == caretY && height == caretHeight) return;
  caretX = x;
  caretY = y;
  caretHeight = height;
  caretMoved = true;
}

void InputDevices::Touch(int id, int x, int y, int device) {
  for (TouchPoint& t : touches) {
    if (t.id == id && t.device == device) {
      t.x = x;
      t.y = y;
      return;
    }
  }
  touches.push_back({id, x, y, device});
}

void InputDevices::Lift(int id) {
  std::erase_if(touches, [id](const TouchPoint& t) { return t.id == id; });
}

void InputDevices::ResetPad() {
  std::memset(&padDirect, 0, sizeof padDirect);
  // A centred hat reads -1 in DirectInput, where the 0 left by memset would mean pushed up.
  for (auto& p : padDirect.pov) p = -1;
  std::memset(&padX, 0, sizeof padX);
  padBits = 0;
}

}  // namespace narv::platform

using narv::platform::State;

int DxGetKeyboardState(unsigned char out[256]) noexcept {
  if (!out) return -1;
  auto& in = State().input;
  for (int i = 0; i < 256; ++i) out[i] = (in.down[i] | in.latched[i]) ? 1 : 0;
  in.latched.fill(0);
  in.keyPressedSinceRead = false;
  return 0;
}

int DxGetPadInput(int pad) noexcept {
  const auto& in = State().input;
  if (pad != 1 || !in.padConnected) return 0;
  return in.padBits;
}

int DxGetPadDirectInputState(int pad, PadDirectState* s) noexcept {
  const auto& in = State().input;
  if (!s || pad != 1 || !in.padConnected) return -1;
  *s = in.padDirect;
  // The default 0.15 becomes 150: an axis at -150 reads 0, while 151 passes unscaled. Only the
  // caller's copy is changed, so a new zone applies to the next read.
  const int zone = static_cast<int>(std::lround(in.deadZone * 1000));
  for (int32_t* axis : {&s->x, &s->y, &s->z, &s->rx, &s->ry, &s->rz}) {
    if (std::abs(*axis) <= zone) *axis = 0;
  }
  return 0;
}

int DxGetPadXInputState(int pad, PadXState* s) noexcept {
  const auto& in = State().input;
  if (!s || pad != 1 || !in.padConnected || !in.padIsXInput) return -1;
  *s = in.padX;
  return 0;
}

int DxSetPadDeadZone(int pad, double zone) noexcept {
  // Written as a negated comparison so that NaN is refused as well.
  if (pad != 1 || !(zone >= 0.0) || zone > 1.0) return -1;
  State().input.deadZone = zone;
  return 0;
}

int DxGetMousePosition(int* x, int* y) noexcept {
  const auto& in = State().input;
  if (x) *x = in.mouseX;
  if (y) *y = in.mouseY;
  return 0;
}

int DxSetMousePosition(int x, int y) noexcept {
  auto& s = State();
  s.input.mouseX = x;
  s.input.mouseY = y;
  if (s.started && s.backend) s.backend->WindowChanged(s, narv::platform::WindowChange::kMousePosition);
  return 0;
}

int DxGetMouseButtons() noexcept {
  auto& in = State().input;
  const int buttons = in.mouseButtons | in.mouseLatched;
  in.mouseLatched = 0;
  return buttons;
}

int DxGetMouseWheel() noexcept {
  auto& in = State().input;
  const int n = in.wheel;
  in.wheel = 0;
  return n;
}

int DxGetTouchCount() noexcept { return static_cast<int>(State().input.touches.size()); }

int DxGetTouchPoint(int i, int* x, int* y, int* id, int* device) noexcept {
  const auto& touches = State().input.touches;
  if (i < 0 || static_cast<size_t>(i) >= touches.size()) return -1;
  const narv::platform::TouchPoint& t = touches[static_cast<size_t>(i)];
  if (x) *x = t.x;
  if (y) *y = t.y;
  if (id) *id = t.id;
  if (device) *device = t.device;
  return 0;
}
