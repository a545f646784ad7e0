#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <source_location>

namespace keldrane {

// An IEEE 754 binary32 value; every variable of the calculations is one.
using Single = float;

static_assert(std::numeric_limits<long double>::digits == 64,
              "Extended needs long double to be the x87 80-bit format");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

// The x87 double-extended format: sign, 15-bit exponent biased by 16383, 64-bit
// significand with an explicit integer bit. Every operation rounds to the full
// 64 bits, ties to even (the x87 default precision and rounding on x86-64 Linux).
// Faults are detected by testing operands, never through FPU traps.
class Extended {
 public:
  constexpr Extended() = default;
  constexpr explicit Extended(Single value) : value_(static_cast<long double>(value)) {}
  constexpr explicit Extended(double value) : value_(static_cast<long double>(value)) {}
  constexpr explicit Extended(int value) : value_(static_cast<long double>(value)) {}

  // Builds a value from its sign-and-exponent word and its significand.
  static Extended fromBits(std::uint16_t signAndExponent, std::uint64_t significand);
  static constexpr Extended fromNative(long double value) { return Extended(value, Native{}); }

  std::uint16_t signAndExponent() const;
  std::uint64_t significand() const;
  constexpr long double native() const { return value_; }

  bool isZero() const { return value_ == 0.0L; }
  bool isNegative() const;  // the sign bit, so -0 counts
  bool isNaN() const { return value_ != value_; }
  bool isInfinite() const;

  friend Extended operator+(Extended a, Extended b) { return fromNative(a.value_ + b.value_); }
  friend Extended operator-(Extended a, Extended b) { return fromNative(a.value_ - b.value_); }
  friend Extended operator*(Extended a, Extended b) { return fromNative(a.value_ * b.value_); }
  friend Extended operator-(Extended a) { return fromNative(-a.value_); }
  // Division raises run-time error 11 for a non-zero value divided by zero and
  // 6 (an invalid operation) for zero divided by zero; the operator / below
  // does the same with the place of the division that uses it.
  static Extended divide(Extended a, Extended b,
                         std::source_location where = std::source_location::current());

  friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
  friend std::partial_ordering operator<=>(Extended a, Extended b) { return a.value_ <=> b.value_; }

 private:
  struct Native {};
  constexpr Extended(long double value, Native) : value_(value) {}
  long double value_ = 0.0L;
};

// The right operand of /. Converting to it records where the division stands,
// so that a fault names that spot and not this header.
struct Divisor {
  // Implicit on purpose: every `a / b` converts b here, at the caller's place.
  Divisor(Extended divisorValue,  // NOLINT(google-explicit-constructor)
          std::source_location divisionPlace = std::source_location::current())
      : value(divisorValue), where(divisionPlace) {}
  Extended value;
  std::source_location where;
};

inline Extended operator/(Extended a, Divisor b) {
  return Extended::divide(a, b.value, b.where);
}

// Shorthand for the screens' formulas: an operand entering exactly.
inline Extended ext(Single value) {
  return Extended(value);
}
inline Extended ext(double value) {
  return Extended(value);
}

// Reinterprets bit patterns, for constants given by their encoding.
Single singleFromBits(std::uint32_t bits);
std::uint32_t bitsOfSingle(Single value);
double doubleFromBits(std::uint64_t bits);
std::uint64_t bitsOfDouble(double value);

}  // namespace keldrane
