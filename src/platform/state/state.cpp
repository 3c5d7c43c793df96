#include "platform/state/state.h"

#include "platform/state/backend_interface.h"

namespace narv::platform {
namespace {
// Never destroyed at exit: destructors of other globals (the sound
// manager's) still call into the platform while the program ends, in an
// order between files that nothing fixes.
PlatformState* g_state = nullptr;

void InitClock(PlatformState& s) {
  // Headless runs default to the virtual clock; a window runs in real time.
  const bool headless = WantHeadless(s.env);
  s.clock.Reset(headless && s.env.virtualClock);
}
}  // namespace

PlatformState& State() {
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
  State();
}

bool OnMainThread() { return std::this_thread::get_id() == State().mainThread; }

}  // namespace narv::platform
