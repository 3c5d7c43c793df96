#include "platform/state/state.h"

#include "platform/state/backend_interface.h"

#include <atomic>

namespace narv::platform {

PlatformState* g_state = nullptr;

namespace {
// Outside the record: the download thread looks texts up too, also while a
// test puts the record back.
std::atomic<bool> g_messagesJapanese{false};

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
  g_messagesJapanese = false;
}

void SetMessagesJapanese(bool japanese) { g_messagesJapanese.store(japanese, std::memory_order_relaxed); }
bool MessagesJapanese() { return g_messagesJapanese.load(std::memory_order_relaxed); }

bool OnMainThread() { return std::this_thread::get_id() == State().mainThread; }

}  // namespace narv::platform
