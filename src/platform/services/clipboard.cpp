// The clipboard and the one key the keyboard reader may miss.
#include <SDL.h>

#include "platform/dx_keys.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"

using narv::platform::State;

bool SvcSetClipboardText(const char* utf8) noexcept {
  if (!utf8 || !*utf8) return false;
  try {
    auto& s = State();
    // Only a running windowed platform has SDL's video up, which the
    // desktop clipboard needs; everything else keeps the text itself.
    if (s.started && !s.headless && SDL_SetClipboardText(utf8) != 0) return false;
    s.clipboard = utf8;
    return true;
  } catch (...) {
    return false;
  }
}

bool SvcIsPrintScreenDown() noexcept {
  const auto& in = State().input;
  return in.down[narv::kKeyPrintScreen] != 0;
}

std::string PlatformTest_Clipboard() { return State().clipboard; }
