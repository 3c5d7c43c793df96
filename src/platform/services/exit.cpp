/*
 * Ends the process, or leaves that to a hook in the shared state, and passes a display-loss
 * handler to the X11 backend.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/backend/x11_window.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"

void SvcExitProcess(int code) {
  auto& s = narv::platform::State();
  if (s.exitHook) {
    auto hook = s.exitHook;
    hook(code);
    return;
  }
  DxEnd();
  std::fflush(nullptr);
  std::exit(code);
}

void SvcSetDisplayLostHandler(void (*handler)()) noexcept { narv::platform::X11SetConnectionLostHandler(handler); }
