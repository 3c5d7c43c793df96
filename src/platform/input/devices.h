// The input the backends fill and the Dx input reads answer from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dx.h"

namespace narv::platform {

struct InputDevices {
  std::array<uint8_t, 256> down{};
  std::array<uint8_t, 256> latched{};  // pressed since the last read, so taps are not lost
  int mouseX = 0, mouseY = 0, mouseButtons = 0;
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

  InputDevices() { ResetPad(); }
  void KeyDown(int dik);
  void KeyUp(int dik);
  void ReleaseAll();
  void ResetPad();
};

}  // namespace narv::platform
