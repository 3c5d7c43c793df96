/*
 * Tells time from steady_clock or from a counter that only Advance moves on; Reset picks which and
 * restarts both.
 */
#include "platform/core/clock.h"

#include <ctime>

namespace narv::platform {

void Clock::Reset(bool isVirtual) {
  virtual_ = isVirtual;
  virtualMicros_ = kVirtualStartMicros;
  start_ = std::chrono::steady_clock::now();
}

int64_t Clock::Micros() const {
  if (virtual_) return virtualMicros_.load(std::memory_order_relaxed);
  const auto d = std::chrono::steady_clock::now() - start_;
  // Real time starts at the same offset so tick values never read 0.
  return kVirtualStartMicros + std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

void Clock::Advance(int64_t micros) {
  if (virtual_ && micros > 0) virtualMicros_.fetch_add(micros, std::memory_order_relaxed);
}

int64_t Clock::WallSeconds() const {
  // Integer division drops part seconds: a counter at 12,500,000 is 2,500,000 past its start and
  // gives the epoch plus 2.
  if (virtual_) return kVirtualEpochSeconds + (Micros() - kVirtualStartMicros) / 1'000'000;
  return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace narv::platform
