// The input the backends fill and the Dx input reads answer from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/handles.h"
#include "platform/dx.h"

namespace narv::platform {

// One text input of DxCreateKeyInput.
struct KeyInputRecord {
  int maxBytes = 0;
  bool cancelAllowed = false;
  std::string text;
  int status = 0;  // 0 editing, 1 confirmed, 2 cancelled
};

inline constexpr int kKeyInputCapacity = 256;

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
  HandleTable<KeyInputRecord> keyInputs{kKindKeyInput, kKeyInputCapacity};
  int activeKeyInput = 0;
  bool imeWanted = false;

  InputDevices() { ResetPad(); }
  // The active text input, or null.
  KeyInputRecord* ActiveKeyInput() { return activeKeyInput ? keyInputs.Get(activeKeyInput) : nullptr; }
  // Moves the text typed so far into the active text input.
  void FeedActiveKeyInput();
  // Whether the window should deliver typed text now.
  bool WantsTypedText() { return imeWanted && ActiveKeyInput() != nullptr; }
  void KeyDown(int dik);
  void KeyUp(int dik);
  void ReleaseAll();
  void ResetPad();
};

}  // namespace narv::platform
