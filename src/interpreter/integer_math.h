// Integer arithmetic every command shares, and the prepared forms the
// dispatcher runs itself. A variable can hold
// -2,147,483,648, so dividing it by -1 must not trap, and no division by 0
// may reach the processor. Frame code shares it too, for fields that a save
// or a command may set to any int32.
#pragma once

#include <cstdint>
#include <limits>

namespace narv {

inline int32_t Saturate32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A double truncated toward zero and held to the int32 range; NaN gives 0.
inline int32_t SaturateDouble32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// a x b / c, multiplied in 128 bits before the truncating division and
// held to the int64 range; a divisor of 0 counts as 1. Frame code uses it
// where a value from a save or a variable scales another.
inline int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
  const __int128 q = static_cast<__int128>(a) * b / (c == 0 ? 1 : c);
  if (q > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (q < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(q);
}
// The same held to the int32 range.
inline int32_t MulDiv32(int64_t a, int64_t b, int64_t c) { return Saturate32(MulDiv64(a, b, c)); }

// Limited to -2,000,000,000..2,000,000,000, the range event arithmetic
// keeps its results in.
inline int32_t ClampEventRange(int64_t v) {
  constexpr int64_t kBound = 2'000'000'000;
  return static_cast<int32_t>(v > kBound ? kBound : v < -kBound ? -kBound : v);
}

// Truncating toward zero; a divisor of 0 counts as 1, and the one quotient
// that does not fit (-2,147,483,648 / -1) becomes 2,147,483,647.
inline int32_t DivideOrKeep(int32_t a, int32_t b) {
  if (b == 0) return a;
  return Saturate32(int64_t{a} / b);
}

// The remainder with the sign of `a`; 0 for a divisor of 0 (as for 1) and
// of -1.
inline int32_t RemainderOrZero(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// The cell of `cells` that a counter shows, each cell held for `hold`
// counts (both taken as at least 1). The counter may be any int32: counted
// down through 0 and below, the cells go round as they do above 0, always
// 0..cells - 1.
inline int32_t CycleCell(int32_t counter, int32_t hold, int32_t cells) {
  const int64_t h = hold < 1 ? 1 : hold, n = cells < 1 ? 1 : cells;
  const int64_t steps = counter >= 0 ? counter / h : -((-int64_t{counter} + h - 1) / h);
  const int64_t cell = steps % n;
  return static_cast<int32_t>(cell < 0 ? cell + n : cell);
}

// Two's-complement wrap-around, as 32-bit registers compute.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace narv
