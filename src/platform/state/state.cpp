#include "platform/state/state.h"

#include "platform/state/backend_interface.h"

namespace narv::platform {

PlatformState* g_state = nullptr;

namespace {
void InitClock(PlatformState& s) {
  // Headless runs default to the virtual clock; a window runs in real time.
  const bool headless = WantHeadless(s.env);
  s.clock.Reset(headless && s.env.virtualClock);
}
}  // namespace

PlatformState& CreateState() {
  if (!g_state) {
    g_state = new PlatformState();
    g_state->env = ReadEnvConfig();
    InitClock(*g_state);
  }
  return *g_state;
}

void ResetState() {
  delete g_state;
  g_state = nullptr;
  CreateState();
}

bool OnMainThread() { return std::this_thread::get_id() == State().mainThread; }

}  // namespace narv::platform
