/*
 * Answers the time from the platform clock, waits on it and appends text to the log file. On a
 * virtual clock a wait on the main thread moves the clock itself, so the next reading already
 * includes it; other waits really sleep. Log writers on different threads take turns through one
 * mutex.
 */
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"

using narv::platform::OnMainThread;
using narv::platform::State;

int DxGetTickMs() noexcept { return static_cast<int>(State().clock.Micros() / 1000); }

int64_t DxGetTickMicros() noexcept { return State().clock.Micros(); }

int DxWait(int ms) noexcept {
  if (ms < 0) return -1;
  auto& clock = State().clock;
  if (clock.IsVirtual() && OnMainThread()) {
    clock.Advance(static_cast<int64_t>(ms) * 1000);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  return 0;
}

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences stay right across the wrap.
uint32_t SvcGetTickCount() noexcept { return static_cast<uint32_t>(State().clock.Micros() / 1000); }

void SvcSleep(int ms) noexcept { DxWait(ms < 0 ? 0 : ms); }

int64_t SvcTimeSeconds() noexcept { return State().clock.WallSeconds(); }

namespace {
std::mutex g_logMutex;
}

int DxLogWrite(const char* s) noexcept {
  if (!s) return -1;
  if (!State().options.logEnabled) return 0;
  try {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::string path = SvcExeFolder();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "Log.txt";
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return -1;
    std::fputs(s, f);
    std::fclose(f);
    return 0;
  } catch (...) {
    return -1;
  }
}
