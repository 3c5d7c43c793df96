// The per-frame input record the game reads.
#pragma once

#include <array>
#include <cstdint>

namespace narv {

struct InputState {
  std::array<uint8_t, 256> keys{};
  // Configurable buttons: 0 decide, 1 cancel, 2 sub.
  std::array<uint8_t, 4> buttonHeld{};
  std::array<uint8_t, 4> buttonPressed{};
  uint8_t mouseLeftHeld = 0, mouseLeftPressed = 0;
  uint8_t f11Held = 0, f12Held = 0;

  // Reads keyboard, mouse and pad once.
  void Poll();
  static void Reset();
};

extern InputState g_Input;

// The hot keys (screen mode, reset, screenshot, ...), run once per frame.
void HandleHotkeys();

}  // namespace narv
