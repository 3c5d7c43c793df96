/*
 * Pins down the platform's virtual time. On the main thread it moves by the time waited or slept,
 * by a fixed step per message pump and by explicit advances, while a wait on a worker thread
 * leaves it alone. The tests compare readings with a first one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

using VirtualClock = narv::test::PlatformTest;

TEST_F(VirtualClock, MovesOnlyWhenTheMainThreadWaitsOrPumps) {
  ASSERT_EQ(DxInit(), 0);
  const int64_t t0 = DxGetTickMicros();
  EXPECT_GT(t0, 0) << "the tick count starts at a non-zero value";
  EXPECT_EQ(DxGetTickMicros(), t0) << "reading the clock does not move it";

  DxWait(16);
  EXPECT_EQ(DxGetTickMicros() - t0, 16'000);
  DxProcessMessages();
  EXPECT_EQ(DxGetTickMicros() - t0, 16'100) << "each pump adds 100 us";
  SvcSleep(5);
  EXPECT_EQ(DxGetTickMicros() - t0, 21'100);
  PlatformTest_AdvanceClock(1000);
  // 16'000 + 100 + 5'000 + 1'000'000 us; t0 is added before the division so that both sides
  // truncate the same sum.
  EXPECT_EQ(DxGetTickMs(), static_cast<int>((t0 + 1'021'100) / 1000));
  EXPECT_EQ(SvcGetTickCount(), static_cast<uint32_t>(DxGetTickMs()));
}

TEST_F(VirtualClock, WorkerWaitsSleepWithoutMovingIt) {
  ASSERT_EQ(DxInit(), 0);
  const int64_t t0 = DxGetTickMicros();
  std::thread worker([] { DxWait(2); });
  worker.join();
  EXPECT_EQ(DxGetTickMicros(), t0);
}

TEST_F(VirtualClock, WallTimeFollowsTheVirtualClock) {
  const int64_t s0 = SvcTimeSeconds();
  PlatformTest_AdvanceClock(90'000);
  EXPECT_EQ(SvcTimeSeconds() - s0, 90);
}

TEST_F(VirtualClock, ABusyWaitOnThePumpEnds) {
  ASSERT_EQ(DxInit(), 0);
  const int64_t start = DxGetTickMicros();
  int pumps = 0;
  // 166 pumps give 16'600 us, still too few; the 167th gives 16'700.
  while (DxGetTickMicros() - start < 16'650) {
    ASSERT_EQ(DxProcessMessages(), 0);
    ++pumps;
  }
  EXPECT_EQ(pumps, 167);
}

TEST_F(VirtualClock, NegativeWaitIsRefused) { EXPECT_EQ(DxWait(-1), -1); }

}  // namespace
