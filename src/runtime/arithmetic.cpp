#include "runtime/arithmetic.h"

#include <cmath>

#include "runtime/extended_format.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

#if KELDRANE_HAS_HARDWARE_EXTENDED
// The x87 and SSE control registers, the only state behind the hardware type.
namespace x87 {

std::uint16_t controlWord() {
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void setControlWord(std::uint16_t word) {
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word) : "memory");
}

}  // namespace x87

// Precision 64 bits (PC = 11), round to nearest (RC = 00), all six exceptions masked.
constexpr std::uint16_t kControlWord = 0x037F;
constexpr std::uint16_t kControlWordMeaningfulBits = 0x0F3F;
// SSE: all exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
constexpr unsigned kSseControl = 0x1F80;
constexpr unsigned kSseControlMeaningfulBits = 0xFFC0;
#endif

// 2^14: from here on the power leaves the Extended exponent range.
constexpr int kPowerExponentLimit = 16384;
// 2^64: a larger integer exponent of a negative base cannot be tested for oddness.
constexpr double kIntegerExponentLimit = 18446744073709551616.0;

// An overflow and an invalid operation are both reported as error 6, "Overflow".
[[noreturn]] void raiseOverflowOrInvalid(std::source_location where) {
  raiseRunTimeError(ErrorNumber::overflow, where);
}

[[noreturn]] void raiseIllegalFunctionCall(std::source_location where) {
  raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
}

// The rules below work on the encoding, so that both Extended types share them.

template <class E>
int unbiasedExponent(E value) {
  return (value.signAndExponent() & kExtendedMaxBiased) - kExtendedExponentBias;
}

template <class E>
E magnitudeOf(E value) {
  return E::fromBits(static_cast<std::uint16_t>(value.signAndExponent() & kExtendedMaxBiased),
                     value.significand());
}

// The value truncated toward zero, exactly.
template <class E>
E wholePartOf(E value) {
  const int exponent = unbiasedExponent(value);
  if (exponent >= 63) return value;
  if (exponent < 0)
    return E::fromBits(static_cast<std::uint16_t>(value.signAndExponent() & kExtendedSignBit), 0);
  const std::uint64_t wholeBits = ~std::uint64_t{0} << (63 - exponent);
  return E::fromBits(value.signAndExponent(), value.significand() & wholeBits);
}

// A whole magnitude below 2^64 as an integer.
template <class E>
std::uint64_t wholeValueOf(E value) {
  const int exponent = unbiasedExponent(value);
  if (exponent < 0) return 0;
  return value.significand() >> (63 - exponent);
}

// 2^t for a finite t; the halved argument keeps 2^x - 1 within its original range.
template <class E>
E twoToPower(E t, std::source_location where) {
  const E magnitude = magnitudeOf(t);
  if (magnitude < E::fromBits(0x0001, kExtendedIntegerBit)) return E(1);  // below normal
  if (!(magnitude < E(kPowerExponentLimit))) {
    if (!t.isNegative()) raiseOverflowOrInvalid(where);
    return E(0);
  }
  const E whole = wholePartOf(magnitude);
  const E fraction = magnitude - whole;  // exact
  const E root = E(1) + twoToPowerMinusOne(fraction * E(0.5));
  E power = root * root;
  if (!whole.isZero()) power = scaleByPowerOfTwo(power, static_cast<int>(wholeValueOf(whole)));
  if (t.isNegative()) return checkedDivide(E(1), power, where);
  return power;
}

template <class E>
E powerOfPositive(E base, E exponent, std::source_location where) {
  const E t = scaledLog2(base, exponent);
  if (t.isNaN()) raiseOverflowOrInvalid(where);  // an invalid operation
  return twoToPower(t, where);
}

template <class E>
E powerOfZero(E exponent, std::source_location where) {
  if (exponent.isZero()) return E(1);
  if (exponent.isNegative()) raiseIllegalFunctionCall(where);
  return E(0);
}

// Only a whole exponent of moderate size gives a real power of a negative base.
template <class E>
E powerOfNegative(E base, E exponent, std::source_location where) {
  if (exponent.isZero()) return E(1);
  const E magnitude = magnitudeOf(exponent);
  if (magnitude < E(1) || !(magnitude < E(kIntegerExponentLimit)) ||
      wholePartOf(magnitude) != magnitude) {
    raiseIllegalFunctionCall(where);
  }
  const E power = powerOfPositive(-base, exponent, where);
  const bool odd = (wholeValueOf(magnitude) & 1u) != 0;
  return odd ? -power : power;
}

}  // namespace

void applyArithmeticSettings() {
#if KELDRANE_HAS_HARDWARE_EXTENDED
  x87::setControlWord(kControlWord);
  __builtin_ia32_ldmxcsr(kSseControl);
#endif
}

bool arithmeticSettingsInPlace() {
#if KELDRANE_HAS_HARDWARE_EXTENDED
  const bool x87InPlace = (x87::controlWord() & kControlWordMeaningfulBits) ==
                          (kControlWord & kControlWordMeaningfulBits);
  const bool sseInPlace = (__builtin_ia32_stmxcsr() & kSseControlMeaningfulBits) == kSseControl;
  return x87InPlace && sseInPlace;
#else
  return true;
#endif
}

template <ExtendedFormat E>
E powerOf(E base, E exponent, std::source_location where) {
  if (base.isNaN() || exponent.isNaN()) raiseOverflowOrInvalid(where);  // an invalid operation
  // -0 is taken as 0: its square is 0 like that of +0.
  if (base.isZero()) return powerOfZero(exponent, where);
  if (base.isNegative()) return powerOfNegative(base, exponent, where);
  return powerOfPositive(base, exponent, where);
}

template <ExtendedFormat E>
std::strong_ordering compareValues(E a, E b, std::source_location where) {
  const std::partial_ordering order = a <=> b;
  if (order == std::partial_ordering::less) return std::strong_ordering::less;
  if (order == std::partial_ordering::greater) return std::strong_ordering::greater;
  if (order == std::partial_ordering::equivalent) return std::strong_ordering::equal;
  raiseOverflowOrInvalid(where);  // unordered: an invalid operation
}

// Rounds the magnitude to a whole number, ties to even, which is the same as
// rounding the signed value; the magnitude is bounded first.
template <ExtendedFormat E>
std::int16_t toInteger16(E value, std::source_location where) {
  if (!(magnitudeOf(value) < E(65536))) raiseOverflowOrInvalid(where);
  const int exponent = unbiasedExponent(value);
  const std::uint64_t significand = value.significand();
  std::int64_t rounded = 0;
  if (exponent == -1) {
    rounded = significand > kExtendedIntegerBit ? 1 : 0;  // exactly one half goes to 0
  } else if (exponent >= 0) {
    const int fractionBits = 63 - exponent;
    const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    const std::uint64_t fraction = significand & ((half << 1) - 1);
    auto whole = static_cast<std::int64_t>(significand >> fractionBits);
    if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
    rounded = whole;
  }
  if (value.isNegative()) rounded = -rounded;
  if (rounded < -32768 || rounded > 32767) raiseOverflowOrInvalid(where);
  return static_cast<std::int16_t>(rounded);
}

// Both types are built wherever they exist, so that they can be compared.
#define KELDRANE_ARITHMETIC_FOR(E)                                         \
  template E powerOf(E, E, std::source_location);                          \
  template std::strong_ordering compareValues(E, E, std::source_location); \
  template std::int16_t toInteger16(E, std::source_location);

KELDRANE_ARITHMETIC_FOR(SoftExtended)
#if KELDRANE_HAS_HARDWARE_EXTENDED
KELDRANE_ARITHMETIC_FOR(HardExtended)
#endif

}  // namespace keldrane
