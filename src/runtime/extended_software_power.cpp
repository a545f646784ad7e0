// The power function's primitives: a logarithm, an exponential and a scaling,
// computed with a 128-bit significand and rounded once at the end.

#include <bit>
#include <utility>

#include "runtime/extended_software.h"
#include "runtime/extended_software_parts.h"

namespace keldrane {
namespace {

using namespace soft_extended;

// A number with a 128-bit significand: mantissa * 2^(exponent - 127), bit 127
// of mantissa set unless the value is zero. Operations truncate.
struct Wide {
  bool negative;
  int exponent;
  U128 mantissa;
};

Wide normalised(bool negative, int exponent, U128 mantissa) {
  if (mantissa == 0) return {false, 0, 0};
  const int shift = leadingZeros128(mantissa);
  return {negative, exponent - shift, mantissa << shift};
}

Wide wideOf(const Unpacked& x) {
  return {x.negative, x.exponent, U128{x.significand} << 64};
}

Wide wideInteger(bool negative, U128 magnitude) {
  return normalised(negative, 127, magnitude);
}

const Wide kWideOne{false, 0, U128{1} << 127};
// ln 2 and log2 e to 128 bits, truncated (from a 80-digit decimal evaluation).
const Wide kLn2{false, -1, (U128{0xB17217F7D1CF79ABu} << 64) | 0xC9E3B39803F2F6AFu};
const Wide kLog2E{false, 0, (U128{0xB8AA3B295C17F0BBu} << 64) | 0xBE87FED0691D3E88u};

Wide wideMultiply(const Wide& a, const Wide& b) {
  if (a.mantissa == 0 || b.mantissa == 0) return {false, 0, 0};
  const U128 low64 = 0xFFFFFFFFFFFFFFFFu;
  const U128 aHigh = a.mantissa >> 64;
  const U128 aLow = a.mantissa & low64;
  const U128 bHigh = b.mantissa >> 64;
  const U128 bLow = b.mantissa & low64;
  const U128 highHigh = aHigh * bHigh;
  const U128 highLow = aHigh * bLow;
  const U128 lowHigh = aLow * bHigh;
  const U128 lowLow = aLow * bLow;
  const U128 middle = (highLow & low64) + (lowHigh & low64) + (lowLow >> 64);
  const U128 upper = highHigh + (highLow >> 64) + (lowHigh >> 64) + (middle >> 64);
  return normalised(a.negative != b.negative, a.exponent + b.exponent + 1, upper);
}

Wide wideAdd(Wide a, Wide b) {
  if (a.mantissa == 0) return b;
  if (b.mantissa == 0) return a;
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.mantissa < b.mantissa)) {
    std::swap(a, b);
  }
  const int distance = a.exponent - b.exponent;
  const U128 aligned = distance >= 128 ? 0 : b.mantissa >> distance;
  if (a.negative == b.negative) {
    return normalised(a.negative, a.exponent + 1, (a.mantissa >> 1) + (aligned >> 1));
  }
  return normalised(a.negative, a.exponent, a.mantissa - aligned);
}

Wide wideDivideSmall(const Wide& a, unsigned divisor) {
  const U128 quotient = a.mantissa / divisor;
  const U128 remainder = a.mantissa % divisor;
  if (quotient == 0) return {false, 0, 0};
  const int shift = leadingZeros128(quotient);
  return {a.negative, a.exponent - shift, (quotient << shift) | ((remainder << shift) / divisor)};
}

// a / b for non-zero a and b, by long division one bit at a time.
Wide wideDivide(const Wide& a, const Wide& b) {
  U128 remainder = a.mantissa;
  U128 quotient = 0;
  int exponent = a.exponent - b.exponent;
  int bits = 0;
  if (remainder >= b.mantissa) {
    remainder -= b.mantissa;
    quotient = 1;
    bits = 1;
  } else {
    --exponent;  // the quotient is below 1: its first bit is the halves
  }
  for (; bits < 128; ++bits) {
    const bool carry = (remainder >> 127) != 0;
    remainder <<= 1;
    const bool bit = carry || remainder >= b.mantissa;
    if (bit) remainder -= b.mantissa;
    quotient = (quotient << 1) | U128{bit};
  }
  return {a.negative != b.negative, exponent, quotient};
}

SoftExtended roundWide(const Wide& w) {
  if (w.mantissa == 0) return signedZero(w.negative);
  return roundToExtended(w.negative, w.exponent, w.mantissa, false);
}

// floor(sqrt(2) * 2^63): significands above it are halved into [sqrt(2)/2, 1).
constexpr std::uint64_t kSquareRootOfTwo = 0xB504F333F9DE6484u;

// log2 x for a finite positive x, as e + log2 m with m in [sqrt(2)/2, sqrt(2)]
// and log m = 2 atanh((m - 1) / (m + 1)) summed as a series; the reduction keeps
// (m - 1) / (m + 1) below 0.18, so each term gains five bits.
Wide log2Wide(const Unpacked& x) {
  const bool halve = x.significand > kSquareRootOfTwo;
  const U128 scaled = halve ? U128{x.significand} : U128{x.significand} << 1;  // m * 2^64
  const int exponent = halve ? x.exponent + 1 : x.exponent;
  const U128 one = U128{1} << 64;
  const Wide whole =
      wideInteger(exponent < 0, static_cast<U128>(exponent < 0 ? -exponent : exponent));
  if (scaled == one) return whole;
  const Wide s = wideDivide(wideInteger(scaled < one, scaled < one ? one - scaled : scaled - one),
                            wideInteger(false, scaled + one));
  const Wide sSquared = wideMultiply(s, s);
  Wide sum = kWideOne;
  Wide power = kWideOne;
  for (unsigned k = 3;; k += 2) {
    power = wideMultiply(power, sSquared);
    const Wide term = wideDivideSmall(power, k);
    if (term.mantissa == 0 || term.exponent < -140) break;
    sum = wideAdd(sum, term);
  }
  Wide logarithm = wideMultiply(s, sum);
  logarithm.exponent += 1;
  return wideAdd(whole, wideMultiply(logarithm, kLog2E));
}

}  // namespace

SoftExtended scaledLog2(SoftExtended x, SoftExtended y) {
  const Unpacked ux = unpack(x);
  const Unpacked uy = unpack(y);
  if (isInvalidOperand(ux) || isInvalidOperand(uy)) return kDefaultNaN;
  if (isNaNOperand(ux) || isNaNOperand(uy)) return propagateNaN(x, y);
  if (ux.negative && ux.kind != Kind::zero) return kDefaultNaN;
  // The sign of log2 x: -1 below 1, 0 at 1, +1 above.
  int logSign = 0;
  if (ux.kind == Kind::zero) {
    logSign = -1;
  } else if (ux.kind == Kind::infinity) {
    logSign = 1;
  } else if (ux.exponent != 0 || ux.significand != kIntegerBit) {
    logSign = ux.exponent < 0 ? -1 : 1;
  }
  const bool logInfinite = ux.kind != Kind::finite;
  if (logInfinite || uy.kind == Kind::infinity) {
    if (logSign == 0 || uy.kind == Kind::zero) return kDefaultNaN;
    return signedInfinity((logSign < 0) != uy.negative);
  }
  if (logSign == 0 || uy.kind == Kind::zero) return signedZero((logSign < 0) != uy.negative);
  return roundWide(wideMultiply(log2Wide(ux), wideOf(uy)));
}

SoftExtended twoToPowerMinusOne(SoftExtended x) {
  const Unpacked ux = unpack(x);
  if (isInvalidOperand(ux)) return kDefaultNaN;
  if (isNaNOperand(ux)) return propagateNaN(x, x);
  if (ux.kind == Kind::zero) return x;
  if (ux.kind == Kind::infinity) return ux.negative ? SoftExtended(-1) : x;
  // 2^x - 1 = z + z^2/2! + z^3/3! + ... with z = x ln 2, each term exact to
  // the working precision, so a small x keeps its full relative accuracy.
  const Wide z = wideMultiply(wideOf(ux), kLn2);
  Wide sum = z;
  Wide term = z;
  for (unsigned k = 2;; ++k) {
    term = wideDivideSmall(wideMultiply(term, z), k);
    if (term.mantissa == 0 || term.exponent < sum.exponent - 140) break;
    sum = wideAdd(sum, term);
  }
  return roundWide(sum);
}

SoftExtended scaleByPowerOfTwo(SoftExtended x, int n) {
  const Unpacked ux = unpack(x);
  if (ux.kind != Kind::finite) return ux.kind == Kind::nan ? propagateNaN(x, x) : x;
  return roundToExtended(ux.negative, ux.exponent + n, U128{ux.significand} << 64, false);
}

}  // namespace keldrane
