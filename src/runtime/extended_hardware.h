#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <limits>
#include <source_location>

#include "runtime/binary_formats.h"
#include "runtime/divisor.h"

namespace keldrane {

static_assert(std::numeric_limits<long double>::digits == 64,
              "HardExtended needs long double to be the x87 80-bit format");

// The x87 double-extended format: sign, 15-bit exponent biased by 16383, 64-bit
// significand with an explicit integer bit. Every operation rounds to the full
// 64 bits, ties to even (the x87 default precision and rounding on x86-64 Linux).
// Faults are detected by testing operands, never through FPU traps.
class HardExtended {
 public:
  constexpr HardExtended() = default;
  constexpr explicit HardExtended(Single value) : value_(static_cast<long double>(value)) {}
  constexpr explicit HardExtended(double value) : value_(static_cast<long double>(value)) {}
  constexpr explicit HardExtended(int value) : value_(static_cast<long double>(value)) {}

  // Builds a value from its sign-and-exponent word and its significand.
  static constexpr HardExtended fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    return fromNative(std::bit_cast<long double>(Layout{significand, signAndExponent, {}}));
  }
  // A 64-bit unsigned integer, exactly.
  static constexpr HardExtended fromUnsigned(std::uint64_t value) {
    return fromNative(static_cast<long double>(value));
  }
  static constexpr HardExtended fromNative(long double value) {
    return HardExtended(value, Native{});
  }

  std::uint16_t signAndExponent() const { return std::bit_cast<Layout>(value_).signAndExponent; }
  std::uint64_t significand() const { return std::bit_cast<Layout>(value_).significand; }
  constexpr long double native() const { return value_; }

  // Rounded once to binary32 or binary64, ties to even; beyond the range the
  // result is an infinity, below the normal range a subnormal or zero.
  Single toSingle() const { return static_cast<Single>(value_); }
  double toDouble() const { return static_cast<double>(value_); }

  bool isZero() const { return value_ == 0.0L; }
  bool isNegative() const;  // the sign bit, so -0 counts
  bool isNaN() const { return value_ != value_; }
  bool isInfinite() const;

  friend HardExtended operator+(HardExtended a, HardExtended b) {
    return fromNative(a.value_ + b.value_);
  }
  friend HardExtended operator-(HardExtended a, HardExtended b) {
    return fromNative(a.value_ - b.value_);
  }
  friend HardExtended operator*(HardExtended a, HardExtended b) {
    return fromNative(a.value_ * b.value_);
  }
  friend HardExtended operator-(HardExtended a) { return fromNative(-a.value_); }
  // The rounded quotient without the fault checks: x / 0 is an infinity, 0 / 0 a
  // NaN. The operator / (divisor.h) adds them.
  static HardExtended quotient(HardExtended a, HardExtended b);

  friend bool operator==(HardExtended a, HardExtended b) { return a.value_ == b.value_; }
  friend std::partial_ordering operator<=>(HardExtended a, HardExtended b) {
    return a.value_ <=> b.value_;
  }

 private:
  // The in-memory layout of the x87 format on x86-64: 8 bytes of significand,
  // then 2 bytes of sign and exponent, then padding.
  struct Layout {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::uint16_t padding[3];
  };
  struct Native {};
  constexpr HardExtended(long double value, Native) : value_(value) {}
  long double value_ = 0.0L;
};

// The three x87 instructions behind the power function, each rounding once.
// y * log2(x) for x > 0 (FYL2X).
HardExtended scaledLog2(HardExtended x, HardExtended y);
// 2^x - 1 for |x| <= 1 (F2XM1).
HardExtended twoToPowerMinusOne(HardExtended x);
// x * 2^n for a whole n, exact while the result stays in range (FSCALE).
HardExtended scaleByPowerOfTwo(HardExtended x, int n);

}  // namespace keldrane
