#include "shell/random_source.h"

#include <atomic>
#include <mutex>

#include "platform/services.h"

namespace narv {
namespace {

constexpr uint64_t kMultiplier = 16807;
constexpr uint64_t kModulus = 2147483647;
// Values above this are stepped past, so callers can take a remainder of a
// value that never comes near the top of the int32 range.
constexpr uint32_t kLargestValue = 2'000'000'000;

uint32_t g_seed = 0;
std::atomic<bool> g_seeded{false};
std::mutex g_seedMutex;

// The download worker may draw too; the first seeding must happen once.
void SeedOnFirstUse() {
  if (g_seeded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_seedMutex);
  if (g_seeded.load(std::memory_order_relaxed)) return;
  g_seed = SvcGetTickCount();
  g_seeded.store(true, std::memory_order_release);
}

uint32_t NextSeed(uint32_t seed) {
  do {
    seed = static_cast<uint32_t>(static_cast<uint64_t>(seed) * kMultiplier % kModulus);
  } while (seed > kLargestValue);
  return seed;
}

}  // namespace

int32_t RandomSource(int32_t mode, int32_t value) {
  SeedOnFirstUse();
  if (mode == 0) {
    g_seed = NextSeed(g_seed);
  } else if (mode == 2) {
    g_seed = static_cast<uint32_t>(value);
  }
  if (g_seed == 0) g_seed = SvcGetTickCount();
  return static_cast<int32_t>(g_seed);
}

void ResetRandomSource() {
  std::lock_guard<std::mutex> lock(g_seedMutex);
  g_seed = 0;
  g_seeded.store(false, std::memory_order_release);
}

}  // namespace narv
