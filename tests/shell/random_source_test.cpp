/*
 * Tests the shell's random number source through its one function, whose first argument is a mode:
 * 2 sets the seed, 0 draws, and the other values tried read the seed back. The seed is shared
 * state, so the fixture resets the shell globals around each test. A seed of 0 is replaced by the
 * tick count, which the tests move with the platform's test clock.
 */
#include "shell/random_source.h"
#include "shell/shell_globals.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/services.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace narv {
namespace {

class RandomSourceTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetShellGlobals();
  }
  void TearDown() override {
    ResetShellGlobals();
    PlatformTest::TearDown();
  }
};

TEST_F(RandomSourceTest, NextValueFromASetSeed) {
  struct Case {
    const char* what;
    int32_t seed;
    int32_t next;
  };
  // The step is seed * 16807 modulo 2147483647, with the seed read as unsigned: -1 is 4294967295,
  // which leaves 1 and so draws the same as seed 1. Seed 1458777923 steps to 2007237709, above the
  // limit, and that steps on to 823564440.
  const Case cases[] = {
      {"the minimal standard's first step", 1, 16807},
      {"a later step", 16807, 282475249},
      {"a seed above the int32 range is taken unsigned", -1, 16807},
      {"2^31 is one past the modulus", INT32_MIN, 16807},
      {"a step landing above 2,000,000,000 is stepped again", 1458777923, 823564440},
      {"and again, until it lands within", 1507977295, 1828087692},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RandomSource(2, c.seed);
    EXPECT_EQ(RandomSource(0), c.next);
    EXPECT_EQ(RandomSource(1), c.next) << "the drawn value is the new seed";
  }
}

TEST_F(RandomSourceTest, OnlyModeZeroDraws) {
  EXPECT_EQ(RandomSource(2, 777), 777);
  EXPECT_EQ(RandomSource(1), 777);
  EXPECT_EQ(RandomSource(1, 5), 777) << "mode 1 ignores its value";
  EXPECT_EQ(RandomSource(7, 5), 777) << "an unknown mode reads like mode 1";
  EXPECT_EQ(RandomSource(-3, 5), 777);
  EXPECT_EQ(RandomSource(2, -5), -5) << "mode 2 answers the seed as set";
}

TEST_F(RandomSourceTest, ZeroIsReplacedByTheTickCount) {
  PlatformTest_AdvanceClock(1234);
  const auto tick = static_cast<int32_t>(SvcGetTickCount());
  ASSERT_NE(tick, 0);

  EXPECT_EQ(RandomSource(2, 0), tick) << "setting 0 reseeds from the tick count";
  EXPECT_EQ(RandomSource(1), tick);

  // A multiple of the modulus steps to 0, which reseeds too.
  PlatformTest_AdvanceClock(50);
  RandomSource(2, 2147483647);
  EXPECT_EQ(RandomSource(0), tick + 50);
  EXPECT_EQ(RandomSource(1), tick + 50);
}

TEST_F(RandomSourceTest, FirstUseSeedsFromTheTickCount) {
  PlatformTest_AdvanceClock(4321);
  const auto tick = static_cast<int32_t>(SvcGetTickCount());
  // Relies on the reset in SetUp leaving no seed behind.
  EXPECT_EQ(RandomSource(1), tick);
  PlatformTest_AdvanceClock(10);
  EXPECT_EQ(RandomSource(1), tick) << "seeded only once";
}

TEST_F(RandomSourceTest, DrawsStayWithinOneToTwoBillion) {
  // Read as unsigned, -2 is 4294967294, twice the modulus, so its first step lands on 0 and the
  // draw takes the tick count instead.
  for (int32_t seed : {1, 2, 1458777923, 2'000'000'000, -2}) {
    RandomSource(2, seed);
    for (int i = 0; i < 100'000; ++i) {
      const int32_t v = RandomSource(0);
      ASSERT_GE(v, 1) << "seed " << seed << " draw " << i;
      ASSERT_LE(v, 2'000'000'000) << "seed " << seed << " draw " << i;
    }
  }
}

}  // namespace
}  // namespace narv
