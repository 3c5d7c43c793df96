// Integer arithmetic every command shares, and the prepared forms the
// dispatcher runs itself. A variable can hold
// -2,147,483,648, so dividing it by -1 must not trap, and no division by 0
// may reach the processor.
#pragma once

#include <cstdint>
#include <limits>

namespace narv {

inline int32_t Saturate32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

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
