#include "runtime/arithmetic.h"

#include <cmath>
#include <limits>

#include "runtime/run_time_error.h"

#if !defined(__x86_64__)
#error "the arithmetic relies on the x87 unit of x86-64"
#endif

namespace keldrane {
namespace {

// The only machine code of the arithmetic: the x87 instructions behind
// powerOf and the two control registers. Each rounds once, to 64 bits.
namespace x87 {

// y * log2(x) for x > 0 (FYL2X).
long double scaledLog2(long double x, long double y) {
  long double result;
  __asm__("fyl2x" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
  return result;
}

// 2^x - 1 for |x| <= 1 (F2XM1).
long double twoToPowerMinusOne(long double x) {
  long double result;
  __asm__("f2xm1" : "=t"(result) : "0"(x));
  return result;
}

// x * 2^n for a whole n, exact while the result stays in range (FSCALE).
long double scale(long double x, long double n) {
  long double result;
  __asm__("fscale" : "=t"(result) : "0"(x), "u"(n));
  return result;
}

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

// 2^14: from here on the power leaves the Extended exponent range.
constexpr long double kPowerExponentLimit = 16384.0L;
// 2^64: a larger integer exponent of a negative base cannot be tested for oddness.
constexpr long double kIntegerExponentLimit = 18446744073709551616.0L;

[[noreturn]] void raiseOverflow(std::source_location where) {
  raiseRunTimeError(ErrorNumber::overflow, where);
}

[[noreturn]] void raiseIllegalFunctionCall(std::source_location where) {
  raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
}

// 2^t for a finite t; the halved argument keeps F2XM1 within its original range.
Extended twoToPower(long double t, std::source_location where) {
  const long double magnitude = std::fabs(t);
  if (magnitude < std::numeric_limits<long double>::min()) return Extended(1);
  if (magnitude >= kPowerExponentLimit) {
    if (t > 0) raiseOverflow(where);
    return Extended(0);
  }
  const long double whole = std::floor(magnitude);
  const long double fraction = magnitude - whole;  // exact
  const Extended root = Extended(1) + Extended::fromNative(x87::twoToPowerMinusOne(fraction / 2));
  Extended power = root * root;
  if (whole != 0) power = Extended::fromNative(x87::scale(power.native(), whole));
  if (t < 0) return Extended::divide(Extended(1), power, where);
  return power;
}

Extended powerOfPositive(long double base, long double exponent, std::source_location where) {
  const long double t = x87::scaledLog2(base, exponent);
  if (std::isnan(t)) raiseOverflow(where);  // an invalid operation
  return twoToPower(t, where);
}

Extended powerOfZero(Extended exponent, std::source_location where) {
  if (exponent.isZero()) return Extended(1);
  if (exponent.isNegative()) raiseIllegalFunctionCall(where);
  return Extended(0);
}

// Only a whole exponent of moderate size gives a real power of a negative base.
Extended powerOfNegative(Extended base, Extended exponent, std::source_location where) {
  if (exponent.isZero()) return Extended(1);
  const long double magnitude = std::fabs(exponent.native());
  if (magnitude < 1 || magnitude >= kIntegerExponentLimit || std::trunc(magnitude) != magnitude) {
    raiseIllegalFunctionCall(where);
  }
  const Extended power = powerOfPositive(-base.native(), exponent.native(), where);
  const bool odd = (static_cast<std::uint64_t>(magnitude) & 1u) != 0;
  return odd ? -power : power;
}

}  // namespace

void applyArithmeticSettings() {
  x87::setControlWord(kControlWord);
  __builtin_ia32_ldmxcsr(kSseControl);
}

bool arithmeticSettingsInPlace() {
  const bool x87InPlace = (x87::controlWord() & kControlWordMeaningfulBits) ==
                          (kControlWord & kControlWordMeaningfulBits);
  const bool sseInPlace = (__builtin_ia32_stmxcsr() & kSseControlMeaningfulBits) == kSseControl;
  return x87InPlace && sseInPlace;
}

Single storeSingle(Extended value, std::source_location where) {
  // The x87 store rounds once, with the control word's rounding, straight to
  // 24 bits (or fewer for a subnormal); beyond the range it gives an infinity.
  const Single stored = static_cast<Single>(value.native());
  if (!std::isfinite(stored)) raiseOverflow(where);
  return stored;
}

Extended powerOf(Extended base, Extended exponent, std::source_location where) {
  if (base.isNaN() || exponent.isNaN()) raiseOverflow(where);  // an invalid operation
  // -0 is taken as 0: its square is 0 like that of +0.
  if (base.isZero()) return powerOfZero(exponent, where);
  if (base.isNegative()) return powerOfNegative(base, exponent, where);
  return powerOfPositive(base.native(), exponent.native(), where);
}

std::strong_ordering compareValues(Extended a, Extended b, std::source_location where) {
  const std::partial_ordering order = a <=> b;
  if (order == std::partial_ordering::less) return std::strong_ordering::less;
  if (order == std::partial_ordering::greater) return std::strong_ordering::greater;
  if (order == std::partial_ordering::equivalent) return std::strong_ordering::equal;
  raiseOverflow(where);  // unordered: an invalid operation
}

std::int16_t toInteger16(Extended value, std::source_location where) {
  const long double v = value.native();
  // Bounds the value before the rounding, which needs |v| well below 2^63.
  if (!(std::fabs(v) < 65536.0L)) raiseOverflow(where);
  long double rounded = std::floor(v);
  const long double fraction = v - rounded;  // exact, in [0, 1)
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0)) rounded += 1;
  if (rounded < -32768.0L || rounded > 32767.0L) raiseOverflow(where);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace keldrane
