// The platform clock: real monotonic time, or a virtual clock that moves
// only when the main thread waits, pumps messages or sleeps, so a headless
// run is fast and repeatable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace narv::platform {

class Clock {
 public:
  // The virtual tick count starts here rather than at zero, as a real
  // machine's would; the wall clock starts at a fixed date.
  static constexpr int64_t kVirtualStartMicros = 10'000'000;
  static constexpr int64_t kVirtualEpochSeconds = 1'704'067'200;  // 2024-01-01 00:00:00 UTC

  void Reset(bool isVirtual);
  bool IsVirtual() const { return virtual_; }
  int64_t Micros() const;
  void Advance(int64_t micros);  // virtual clock only
  int64_t WallSeconds() const;

 private:
  bool virtual_ = false;
  std::atomic<int64_t> virtualMicros_{kVirtualStartMicros};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace narv::platform
