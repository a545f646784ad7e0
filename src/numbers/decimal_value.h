#pragma once

// Kept inline beside the scan that alone calls it: reading a number is one
// short path, and a call across files costs it a tenth of its time.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "numbers/decimal_digits.h"
#include "numbers/power_of_ten.h"
#include "runtime/extended_format.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace decimal_detail {

// The powers of ten that scale an Extended mantissa: beyond them every value
// is zero or an overflow.
inline constexpr int kLowestDecimalExponent = -346;
inline constexpr int kHighestDecimalExponent = 314;

// A whole number below 2^53 is exactly a double. The Extended path reaches it
// with at most three rounded table entries and three rounded products, a
// relative error below 2^-61, far inside the half spacing of doubles around it
// (2^-54 of the value at least), so rounding to double always gives it back:
// such values need no Extended arithmetic at all.
inline std::optional<double> exactInteger(const DecimalDigits& digits, int exponent) {
  int power = digits.pointPlace() - digits.digitsKept + exponent;
  if (power < 0 || power > kMantissaDigits) return std::nullopt;
  U128 value = U128{digits.kept} * kPowersOfTen[static_cast<std::size_t>(power)];
  if (value >= U128{1} << 53) return std::nullopt;
  return static_cast<double>(static_cast<std::uint64_t>(value));
}

// The Single that an entry with a point or an exponent letter, at most 15 or
// 16 significant digits (a mantissa below 2^53) and a power q of ten with
// |q| <= 22 reads as, found without Extended arithmetic where that provably
// gives the same Single; nothing otherwise.
//
// Let v = mantissa x 10^q exactly. Such a v is M x 10^N with |N| < 64, so the
// Extended path takes at most two table entries and two products, each
// within a relative 2^-64, and gives E within 2^-61.9 v; then D = E rounded to
// double, within 2^-53 E. Here d = mantissa / 10^-q or mantissa x 10^q, one
// correctly rounded double operation on two exact doubles, lies within
// 2^-53 v. So |D - d| < 2^-52 v (1 + 2^-8), under 2.01 units in the last place
// of d. A Single is rounded differently from two doubles only when a point
// halfway between two Singles lies between them or on one; where the 29 bits
// of d below a Single's precision are at least 4 away from the pattern of
// such a point (1 followed by 28 zeros), D and d round to the same Single.
// The range check keeps d, and with it D, among the normal Singles and clear
// of the overflow. The Single being the same, so is the double reading of
// the suffix rules: they look at the value only in the integral form, which
// has neither a point nor an exponent letter.
inline std::optional<double> singleByCorrectRounding(const DecimalDigits& digits, int power) {
  constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
  constexpr int kExactPowerLimit = 22;  // 10^22 < 2^53 x 2^22 is an exact double
  constexpr std::uint64_t kDroppedMask = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
  constexpr std::uint64_t kMargin = 3;
  if (!digits.anyPoint && !digits.exponentLetter) return std::nullopt;
  if (digits.kept >= kExactMantissaLimit || power < -kExactPowerLimit || power > kExactPowerLimit) {
    return std::nullopt;
  }
  static constexpr std::array<double, kExactPowerLimit + 1> kExactPowers = [] {
    std::array<double, kExactPowerLimit + 1> powers{};
    double value = 1;
    for (double& entry : powers) {
      entry = value;
      value *= 10;
    }
    return powers;
  }();
  const auto mantissa = static_cast<double>(digits.kept);
  const double nearest = power < 0 ? mantissa / kExactPowers[static_cast<std::size_t>(-power)]
                                   : mantissa * kExactPowers[static_cast<std::size_t>(power)];
  const auto bits = std::bit_cast<std::uint64_t>(nearest);
  const auto biased = static_cast<int>(bits >> 52);
  // 2^-125 <= d < 2^127: normal Singles, far from the largest.
  if (biased < 1023 - 125 || biased >= 1023 + 127) return std::nullopt;
  if ((bits & kDroppedMask) - (kHalfway - kMargin) <= 2 * kMargin) return std::nullopt;
  const double single = static_cast<double>(static_cast<Single>(nearest));
  return digits.negative ? -single : single;
}

}  // namespace decimal_detail

// M x 10^N rounded in Extended, then to the nearest double, then signed; for
// the Single target it may already be rounded to the Single. Raises run-time
// error 6 "Overflow" where the double would be infinite.
inline double decimalValue(const DecimalDigits& digits, NumberTarget target,
                           std::source_location where) {
  using namespace decimal_detail;
  if (!digits.nonZero()) return 0.0;
  int exponent = digits.exponentNegative ? -digits.exponent : digits.exponent;
  if (std::optional<double> exact = exactInteger(digits, exponent)) {
    return digits.negative ? -*exact : *exact;
  }
  if (target == NumberTarget::single) {
    const int power = digits.pointPlace() - digits.digitsKept + exponent;
    if (std::optional<double> single = singleByCorrectRounding(digits, power)) return *single;
  }
  std::uint64_t mantissa =
      digits.kept * kPowersOfTen[static_cast<std::size_t>(kMantissaDigits - digits.digitsKept)];
  int scale = std::clamp(digits.pointPlace() - kMantissaDigits + exponent, kLowestDecimalExponent,
                         kHighestDecimalExponent);
  Extended magnitude = powerOfTenScale(Extended::fromUnsigned(mantissa), scale);
  // Magnitudes from 2^1024 - 2^970 on, and only those, round to infinity.
  double rounded = magnitude.toDouble();
  if (std::isinf(rounded)) raiseRunTimeError(ErrorNumber::overflow, where);
  return digits.negative ? -rounded : rounded;
}

}  // namespace keldrane
