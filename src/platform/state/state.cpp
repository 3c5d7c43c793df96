#include "platform/state/state.h"

#include "platform/backend/backend.h"

namespace narv::platform {
namespace {
std::unique_ptr<PlatformState> g_state;

void InitClock(PlatformState& s) {
  // Headless runs default to the virtual clock; a window runs in real time.
  const bool headless = WantHeadless(s.env);
  s.clock.Reset(headless && s.env.virtualClock);
}
}  // namespace

PlatformState& State() {
  if (!g_state) {
    g_state = std::make_unique<PlatformState>();
    g_state->env = ReadEnvConfig();
    InitClock(*g_state);
  }
  return *g_state;
}

void ResetState() {
  g_state.reset();
  State();
}

bool OnMainThread() { return std::this_thread::get_id() == State().mainThread; }

}  // namespace narv::platform
