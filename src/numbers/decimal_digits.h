#pragma once

#include <array>
#include <cstdint>
#include <source_location>

#include "numbers/number_parse.h"

// The digits of a decimal entry as number reading gathers them, and the value
// they stand for; shared by the scan (number_parse.cpp) and the conversion
// (decimal_value.h).
namespace keldrane {

// The significant digits kept exactly: 10^19 - 1 fits in 64 bits.
constexpr int kMantissaDigits = 19;

constexpr std::array<std::uint64_t, kMantissaDigits + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kMantissaDigits + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// What was read of a decimal number. Counts of digits rather than flags, so
// that the loop over the digits does little per digit.
struct DecimalDigits {
  bool negative = false;
  bool anySign = false;
  bool anyPoint = false;
  bool exponentLetter = false;
  bool exponentNegative = false;
  bool digitsDropped = false;  // more than 19 significant digits
  int digitCount = 0;          // every mantissa digit, leading zeros included
  int integerDigits = 0;       // mantissa digits before the point
  int leadingZeros = 0;        // zeros before the first non-zero digit
  int digitsKept = 0;
  std::uint64_t kept = 0;  // the first significant digits, exactly
  int exponent = 0;

  bool anyDigit() const { return digitCount > 0; }
  bool nonZero() const { return kept != 0; }
  int fractionDigits() const { return digitCount - integerDigits; }
  // Significant digits before the point, or minus the zeros after it.
  int pointPlace() const { return integerDigits - leadingZeros; }
};

}  // namespace keldrane
