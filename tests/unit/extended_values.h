#pragma once

// Exact Extended values for tests, the same on every CPU: built from bit
// patterns, not from long double, which is the Extended format only on the x87.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/extended.h"

namespace keldrane::fixtures {

// 2^exponent, a subnormal below the normal range (down to 2^-16445).
inline Extended powerOfTwo(int exponent) {
  constexpr int kBias = 16383;
  constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
  if (exponent >= 1 - kBias) {
    return Extended::fromBits(static_cast<std::uint16_t>(exponent + kBias), kIntegerBit);
  }
  const int shift = 1 - kBias - exponent;
  return Extended::fromBits(0, shift >= 64 ? 0 : kIntegerBit >> shift);
}

// Passes a value through memory the compiler cannot see into, so that the
// operation under test runs when the test runs (on the x87 unit where it
// computes Extended) instead of being folded at compile time.
inline Extended opaque(Extended value) {
  volatile std::uint16_t signAndExponent = value.signAndExponent();
  volatile std::uint64_t significand = value.significand();
  return Extended::fromBits(signAndExponent, significand);
}

// The value as a long double, exactly: long double has at least Extended's
// 64 bits and its exponent range on the x87 and where it is binary128 (aarch64).
inline long double toLongDouble(Extended value) {
  static_assert(std::numeric_limits<long double>::digits >= 64 &&
                std::numeric_limits<long double>::min_exponent <= -16381);
  if (value.isNaN()) return std::numeric_limits<long double>::quiet_NaN();
  const long double magnitude =
      value.isInfinite() ? std::numeric_limits<long double>::infinity()
                         : std::ldexp(static_cast<long double>(value.significand()),
                                      std::max(value.signAndExponent() & 0x7FFF, 1) - 16383 - 63);
  return value.isNegative() ? -magnitude : magnitude;
}

}  // namespace keldrane::fixtures
