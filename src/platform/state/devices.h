// The input the backends fill and the Dx input reads answer from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx.h"

namespace narv::platform {

// A finger on the screen, in back-buffer pixels (past the edges over the
// window's black bars).
struct TouchPoint {
  int id = 0;
  int x = 0, y = 0;
  int device = 0;
};
// The one touch screen of a headless run.
constexpr int kHeadlessTouchDevice = 1;

struct InputDevices {
  std::array<uint8_t, 256> down{};
  std::array<uint8_t, 256> latched{};  // pressed since the last read, so taps are not lost
  // A key other than a modifier went down since the last read.
  bool keyPressedSinceRead = false;
  int mouseX = 0, mouseY = 0, mouseButtons = 0;
  int mouseLatched = 0;  // buttons pressed since the last read, so quick clicks are not lost
  int wheel = 0;
  int padBits = 0;
  bool padConnected = false;
  bool padIsXInput = false;
  PadDirectState padDirect{};
  PadXState padX{};
  double deadZone = 0.15;
  std::string typed;
  // Key-down events per key, repeats included, for readers that must not
  // miss a press between two of their reads.
  std::array<uint32_t, 256> presses{};
  bool textInputWanted = false;  // an active key input wants typed text
  // What the input method is composing and has not committed yet: its text,
  // and the cursor and the selected segment in characters. compositionEnded
  // marks a composition committed or dropped since the key input last
  // looked: the Enter, Backspace or Esc of that moment were the input
  // method's, not the player's answer to the key input.
  std::string composition;
  int compositionCursor = 0, compositionSelected = 0;
  bool compositionEnded = false;
  // The caret of the key input drawn last, in back-buffer pixels: the window
  // system shows its candidate list there.
  int caretX = 0, caretY = 0, caretHeight = 0;
  bool caretMoved = false;
  // The fingers down now.
  std::vector<TouchPoint> touches;

  InputDevices() { ResetPad(); }
  void KeyDown(int dik);
  void KeyUp(int dik);
  void ReleaseAll();
  // The mouse buttons held now (bit 0 left, 1 right, 2 middle).
  void SetMouseButtons(int buttons);
  // The input method's composition now (empty: none); cursor and selected
  // count characters.
  void Compose(const std::string& text, int cursor, int selected);
  void PlaceCaret(int x, int y, int height);
  // A finger comes down at, or moves to, (x, y); Lift takes it away.
  void Touch(int id, int x, int y, int device);
  void Lift(int id);
  void ResetPad();
};

}  // namespace narv::platform
