#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <cstdint>
#include <source_location>

#include "runtime/binary_formats.h"
#include "runtime/divisor.h"
#include "runtime/extended_format.h"

namespace keldrane {

// The x87 double-extended format computed with integer arithmetic only, so that
// every CPU gives the same bits: sign, 15-bit exponent biased by 16383, 64-bit
// significand with an explicit integer bit. Every operation rounds the exact
// result once to 64 bits, ties to even; results below the normal range are
// rounded to subnormals, results beyond it become infinities, invalid
// operations give the x87's default NaN, all as the x87 does with every
// exception masked.
class SoftExtended {
 public:
  constexpr SoftExtended() = default;
  constexpr explicit SoftExtended(Single value) : SoftExtended(fromBinary32(value)) {}
  constexpr explicit SoftExtended(double value) : SoftExtended(fromBinary64(value)) {}
  constexpr explicit SoftExtended(int value) : SoftExtended(fromInteger(value)) {}

  // Builds a value from its sign-and-exponent word and its significand.
  static constexpr SoftExtended fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    return SoftExtended(signAndExponent, significand);
  }
  // A 64-bit unsigned integer, exactly.
  static constexpr SoftExtended fromUnsigned(std::uint64_t value) {
    if (value == 0) return SoftExtended();
    const int leadingZeros = std::countl_zero(value);
    return SoftExtended(static_cast<std::uint16_t>(kBias + 63 - leadingZeros),
                        value << leadingZeros);
  }

  constexpr std::uint16_t signAndExponent() const { return signAndExponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  // Rounded once to binary32 or binary64, ties to even; beyond the range the
  // result is an infinity, below the normal range a subnormal or zero.
  Single toSingle() const noexcept;
  double toDouble() const noexcept;

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  // Where long double is this same format, the two exchange bit patterns.
  static constexpr SoftExtended fromNative(long double value) {
    const auto layout = std::bit_cast<NativeLayout>(value);
    return SoftExtended(layout.signAndExponent, layout.significand);
  }
  constexpr long double native() const {
    return std::bit_cast<long double>(NativeLayout{significand_, signAndExponent_, {}});
  }
#endif

  bool isZero() const;
  bool isNegative() const {
    return (signAndExponent_ & kSignBit) != 0;
  }  // -0 counts
  bool isNaN() const;
  bool isInfinite() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return add(a, b);
  }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return subtract(a, b);
  }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    return multiply(a, b);
  }
  friend constexpr SoftExtended operator-(SoftExtended a) {
    return SoftExtended(static_cast<std::uint16_t>(a.signAndExponent_ ^ kSignBit), a.significand_);
  }
  // The rounded quotient without the fault checks: x / 0 is an infinity, 0 / 0 a
  // NaN. The operator / (divisor.h) adds them.
  static SoftExtended quotient(SoftExtended a, SoftExtended b);

  friend bool operator==(SoftExtended a, SoftExtended b) {
    return compare(a, b) == 0;
  }
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
    return compare(a, b);
  }

 private:
  static constexpr int kBias = kExtendedExponentBias;
  static constexpr std::uint16_t kSignBit = kExtendedSignBit;
  static constexpr std::uint64_t kIntegerBit = kExtendedIntegerBit;

  struct NativeLayout {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::uint16_t padding[3];
  };

  constexpr SoftExtended(std::uint16_t signAndExponent, std::uint64_t significand)
      : signAndExponent_(signAndExponent), significand_(significand) {}

  // Exact conversions: a binary format with `fractionBits` stored fraction bits
  // and an exponent bias, given as its sign, biased exponent and fraction.
  static constexpr SoftExtended fromBinary(bool negative, int biased, std::uint64_t fraction,
                                           int fractionBits, int bias, int maxBiased) {
    const auto sign = static_cast<std::uint16_t>(negative ? kSignBit : 0);
    if (biased == maxBiased) {
      // Infinity, or a NaN made quiet (its payload kept), as the x87 load does.
      const std::uint64_t payload = fraction << (63 - fractionBits);
      const std::uint64_t quiet = fraction == 0 ? 0 : (kIntegerBit >> 1);
      return SoftExtended(static_cast<std::uint16_t>(sign | kExtendedMaxBiased),
                          kIntegerBit | quiet | payload);
    }
    if (biased == 0) {
      if (fraction == 0) return SoftExtended(sign, 0);
      const int leadingZeros = std::countl_zero(fraction);
      const int exponent = 1 - bias - fractionBits + (63 - leadingZeros);
      return SoftExtended(static_cast<std::uint16_t>(sign | (exponent + kBias)),
                          fraction << leadingZeros);
    }
    return SoftExtended(static_cast<std::uint16_t>(sign | (biased - bias + kBias)),
                        kIntegerBit | (fraction << (63 - fractionBits)));
  }
  static constexpr SoftExtended fromBinary32(Single value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return fromBinary((bits >> 31) != 0, static_cast<int>((bits >> 23) & 0xFF), bits & 0x7FFFFF, 23,
                      127, 0xFF);
  }
  static constexpr SoftExtended fromBinary64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return fromBinary((bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7FF),
                      bits & 0xFFFFFFFFFFFFFu, 52, 1023, 0x7FF);
  }
  static constexpr SoftExtended fromInteger(int value) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const SoftExtended unsignedValue = fromUnsigned(magnitude);
    return value < 0 ? -unsignedValue : unsignedValue;
  }

  static SoftExtended add(SoftExtended a, SoftExtended b);
  static SoftExtended subtract(SoftExtended a, SoftExtended b);
  static SoftExtended multiply(SoftExtended a, SoftExtended b);
  static std::partial_ordering compare(SoftExtended a, SoftExtended b);

  std::uint16_t signAndExponent_ = 0;
  std::uint64_t significand_ = 0;
};

// The three x87 primitives behind the power function, with extra internal
// precision and one final rounding each, like the instructions they stand for.
// y * log2(x) (FYL2X); x > 0 gives the power function's exponent.
SoftExtended scaledLog2(SoftExtended x, SoftExtended y);
// 2^x - 1 for |x| < 1 (F2XM1).
SoftExtended twoToPowerMinusOne(SoftExtended x);
// x * 2^n for a whole n, exact while the result stays in range (FSCALE).
SoftExtended scaleByPowerOfTwo(SoftExtended x, int n);

}  // namespace keldrane
