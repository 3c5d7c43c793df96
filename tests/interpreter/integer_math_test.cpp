// The wide and saturating arithmetic that frame code uses on fields a save
// or a command may set to any int32.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "interpreter/integer_math.h"

namespace narv {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(IntegerMath, MulDivMultipliesBeforeItDividesAndHoldsTheResultToItsRange) {
  struct Case {
    int64_t a, b, c, wide;
    int32_t narrow;
  };
  const Case cases[] = {
      {7, 3, 2, 10, 10},                 // truncated toward zero
      {-7, 3, 2, -10, -10},
      {5, 5, 0, 25, 25},                 // a divisor of 0 counts as 1
      {kMax, kMax, 100, int64_t{kMax} * kMax / 100, kMax},
      {std::numeric_limits<int64_t>::max(), 4, 2, std::numeric_limits<int64_t>::max(), kMax},
      {std::numeric_limits<int64_t>::min(), 4, 2, std::numeric_limits<int64_t>::min(), kMin},
      {kMin, -1, 1, int64_t{kMax} + 1, kMax},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << " x " << k.b << " / " << k.c);
    EXPECT_EQ(MulDiv64(k.a, k.b, k.c), k.wide);
    EXPECT_EQ(MulDiv32(k.a, k.b, k.c), k.narrow);
  }
  // (2^32 - 1) x (-2^31 - 100) leaves 64 bits; divided by 100 it fits again.
  EXPECT_EQ(MulDiv64(int64_t{kMax} - kMin, int64_t{kMin} - 100, 100), -92233724642040216LL);
  EXPECT_EQ(MulDiv32(int64_t{kMax} - kMin, int64_t{kMin} - 100, 100), kMin);
}

TEST(IntegerMath, ADoubleIsTruncatedAndHeldToTheInt32Range) {
  EXPECT_EQ(SaturateDouble32(12.9), 12);
  EXPECT_EQ(SaturateDouble32(-12.9), -12);
  EXPECT_EQ(SaturateDouble32(2147483646.5), 2147483646);
  EXPECT_EQ(SaturateDouble32(2147483647.0), kMax);
  EXPECT_EQ(SaturateDouble32(1e300), kMax);
  EXPECT_EQ(SaturateDouble32(-2147483648.0), kMin);
  EXPECT_EQ(SaturateDouble32(-1e300), kMin);
  EXPECT_EQ(SaturateDouble32(INFINITY), kMax);
  EXPECT_EQ(SaturateDouble32(-INFINITY), kMin);
  EXPECT_EQ(SaturateDouble32(NAN), 0);
}

// The cell goes round below 0 as above it: counter -1 lies in the hold
// before 0's, and the ends of the int32 range and sizes below 1 are sound.
TEST(IntegerMath, ACycleCellIsInRangeForAnyCounter) {
  struct Case {
    int32_t counter, hold, cells, cell;
  };
  const Case cases[] = {
      {0, 10, 4, 0},     {9, 10, 4, 0},      {10, 10, 4, 1},    {39, 10, 4, 3},       {40, 10, 4, 0},
      {-1, 10, 4, 3},    {-10, 10, 4, 3},    {-11, 10, 4, 2},   {-1000, 10, 4, 0},    {-990, 10, 4, 1},
      {kMin, 1, 3, 1},   {kMax, 1, 3, 1},    {kMin, 10, 4, 3},  {kMax, kMax, 4, 1},   {kMin, kMax, 4, 2},
      {7, 0, 4, 3},      {7, -5, 4, 3},      {7, 1, 0, 0},      {-7, 1, kMin, 0},     {kMin, kMin, kMax, kMax - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CycleCell(c.counter, c.hold, c.cells), c.cell) << c.counter << " / " << c.hold << " of " << c.cells;
  }
}

}  // namespace
}  // namespace narv
