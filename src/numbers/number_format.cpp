#include "numbers/number_format.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "numbers/power_of_ten.h"

namespace keldrane {
namespace {

// Just under half a unit of the sixteenth digit, in units of 2^-64.
constexpr std::uint64_t kHalfUnitBelow = 922;
// The Extended nearest 0.1, from the same table as the other powers.
constexpr WideValue kOneTenth = wideValueOf(kPowerOfTenBits[kPowerOfTenNegativeHalf]);

// How the digits are made without Extended arithmetic, and why they are the
// same.
//
// The rules scale X = |x| by 10^-d through the power table, one rounded
// Extended product per non-zero octal digit of |d|, lowest digit first, then
// perhaps by the nearest 0.1, and read the digits from the result y. Here the
// same products are formed exactly in 128-bit integers from the same table
// entries, in the same order, and rounded to 64 bits to nearest, ties to even
// (roundedProduct): the rounding of an Extended multiplication, in hardware
// and in software alike, as long as no product leaves the Extended normal
// range, and none comes near it (|x| x 10^-d stays near 1).
//
// For a Single, -45 <= d <= 39, so |d| < 64 has at most two octal digits and
// powerOfTenScaleWide takes the products without a branch on them.

// A positive finite Single, widened exactly, with the Extended exponent field
// it would have (subnormal Singles are normal in Extended).
struct Widened {
  WideValue value;
  int biasedExponent;
};

Widened widen(std::uint32_t magnitudeBits) {
  constexpr int kFractionBits = 23;
  constexpr int kSingleBias = 127;
  const std::uint32_t field = magnitudeBits >> kFractionBits;
  const std::uint32_t fraction = magnitudeBits & 0x7FFFFF;
  // A subnormal has no hidden bit and the exponent of the smallest normal.
  const std::uint64_t significand = field != 0 ? fraction | 0x800000 : fraction;
  const int leadingZeros = std::countl_zero(significand);  // 40 for a normal Single
  const int exponent = static_cast<int>(field != 0 ? field : 1) - kSingleBias + 40 - leadingZeros;
  return {{significand << leadingZeros, exponent}, exponent + kExtendedExponentBias};
}

// The decimal exponent d of X, the true one or one less, from its Extended
// exponent field B and the top eight bits T of its significand:
//   d = floor((B * 0x4D10 + floor(B / 256) * 0x4D + T * 0x9A - 0x134312F4) / 2^16).
// Where the constants come from: X = 2^(B - 16383) * T' / 128 with
// T <= T' < T + 1, and the true d, with 10^(d - 1) <= X < 10^d, is
// floor((B - 16383) log10 2 + log10(T' / 128)) + 1.
// - (0x4D10 + 0x4D / 256) / 2^16 = 0.30102998 is log10 2 = 0.30102999566 taken
//   a little low; the floor of B / 256 keeps the product in integers.
// - T * 0x9A / 2^16 = T * 0.0023499 follows log10(T' / 128) along its chord
//   over 128 <= T' <= 256, of slope log10 2 / 128 = 0.0023518, taken a little
//   low; the chord lies below the curve, by at most 0.026 (at T' = 185).
// - 0x134312F4 / 2^16 = 4931.0887 is 16383 log10 2 = 4931.7744, plus the
//   chord's value at T = 128, 128 * 0x9A / 2^16 = 0.3008, less the + 1, plus a
//   margin of 0.0136.
// Every approximation makes the sum smaller than the true one, so the estimate
// is never too large; together (margin 0.0136, chord 0.026, the floor of
// B / 256 0.0012, T for T' 0.0024, the two slopes 0.0003 each at most) they
// take less than 0.05 off, so it is never more than one too small.
// Range of validity: every exponent field from 1 to 32766, the slope's
// shortfall growing with B to 0.0005 at most; a Single widened has B from
// 16234 to 16510. The run over every Single against the exact model
// (scripts/check-format-exhaustive) confirms it there, and the step that
// multiplies by 0.1 mends the case where the estimate is one too small.
int estimateDecimalExponent(const Widened& widened) {
  const std::int64_t b = widened.biasedExponent;
  const auto t = static_cast<std::int64_t>(widened.value.significand >> 56);
  const std::int64_t scaled = b * 0x4D10 + (b >> 8) * 0x4D + t * 0x9A - 0x134312F4;
  return static_cast<int>(scaled >> 16);  // an arithmetic shift floors
}

// y >= 1 - 922 * 2^-64 for a y below 2 (its exponent at most 0).
bool reachesDigitCeiling(WideValue y) {
  return y.exponent >= 0 || (y.exponent == -1 && y.significand >= 0 - kHalfUnitBelow);
}

// A positive Single rounded to seven significant digits: the digits as an
// integer from 10^6 to 10^7 - 1, and the place of the point, counted from the
// left of the first digit (the text shows 0.d1...d7 x 10^point).
struct SevenDigits {
  std::uint32_t digits;
  int point;
};

SevenDigits sevenDigits(std::uint32_t magnitudeBits) {
  const Widened x = widen(magnitudeBits);
  int point = estimateDecimalExponent(x);
  WideValue y = powerOfTenScaleWide(x.value, -point);
  if (reachesDigitCeiling(y)) {
    y = roundedProduct(y, kOneTenth);
    ++point;
  }
  // y = significand / 2^shift, 1/16 <= y < 1 - 922 * 2^-64. The rules take the
  // sixteen digits D16 = floor((y + 922 * 2^-64) * 10^16), keep seven and round
  // up when the eighth is 5 or more: the seven are floor((floor(D16 / 10^8) +
  // 5) / 10). With floor(floor(z) / n) = floor(z / n) for whole n, twice, that
  // is floor((y + 922 * 2^-64) * 10^7 + 1/2), which one product gives exactly:
  // the sum needs at most 69 bits, times 10^7 at most 93.
  const int shift = 63 - y.exponent;
  assert(shift >= 64 && shift <= 68);
  const U128 sum = U128{y.significand} + (U128{kHalfUnitBelow} << (shift - 64));
  auto digits = static_cast<std::uint32_t>((sum * 10000000u + (U128{1} << (shift - 1))) >> shift);
  assert(digits >= 1000000 && digits <= 10000000 && "the first of the digits is never 0");
  if (digits == 10000000) {  // the carry passed the first digit
    digits = 1000000;
    ++point;
  }
  return {digits, point};
}

// Two decimal digits as their values in two bytes, the first in the lower.
constexpr std::array<std::uint16_t, 100> kDigitPairs = [] {
  std::array<std::uint16_t, 100> pairs{};
  for (unsigned i = 0; i < 100; ++i) pairs[i] = static_cast<std::uint16_t>(i / 10 | (i % 10) << 8);
  return pairs;
}();

constexpr std::uint64_t kZeroChars = 0x3030303030303030u;

// The seven digits in bytes 0 to 6, first digit in byte 0, as digit values.
std::uint64_t digitBytes(std::uint32_t digits) {
  const std::uint32_t upper = digits / 10000;  // 100 to 999
  const std::uint32_t lower = digits % 10000;
  return std::uint64_t{upper / 100} | std::uint64_t{kDigitPairs[upper % 100]} << 8 |
         std::uint64_t{kDigitPairs[lower / 100]} << 24 |
         std::uint64_t{kDigitPairs[lower % 100]} << 40;
}

// Eight characters at out, in text order.
void storeChars(char* out, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
  std::memcpy(out, &chars, sizeof chars);
}

// The body of the text for a positive finite Single; returns its end. Every
// part is assembled in a 64-bit word and stored whole: the fixed form is at
// most eight characters, the exponent form at most eight before the "E".
char* layOutDigits(SevenDigits seven, char* out) {
  const std::uint64_t values = digitBytes(seven.digits);
  // The last non-zero digit's byte: trailing zeros are dropped.
  const int count = (63 - std::countl_zero(values)) / 8 + 1;
  const std::uint64_t chars = values + (kZeroChars >> 8);  // bytes 0 to 6 as characters
  const int point = seven.point;
  if (point <= 7 && point >= count - 7) {  // the fixed form
    if (point >= count) {
      // The digits, then zeros up to the point: the seven characters hold them.
      storeChars(out, chars);
      return out + point;
    }
    if (point > 0) {
      const int cut = 8 * point;
      const std::uint64_t before = chars & ((std::uint64_t{1} << cut) - 1);
      storeChars(out, before | std::uint64_t{'.'} << cut | (chars >> cut) << (cut + 8));
      return out + count + 1;
    }
    // ".", -point zeros, the digits: the zeros are the bytes the digits leave.
    storeChars(out, ((chars << 8) << (-8 * point)) | (kZeroChars << 8) | '.');
    return out + 1 - point + count;
  }
  // d1 [. d2 ... dn] E sign two digits: a Single's exponent lies within +-45.
  if (count == 1) {
    storeChars(out, chars);
    out += 1;
  } else {
    storeChars(out, (chars & 0xFF) | std::uint64_t{'.'} << 8 | (chars >> 8) << 16);
    out += count + 1;
  }
  const int power = point - 1;
  const auto size = static_cast<std::uint32_t>(power < 0 ? -power : power);
  out[0] = 'E';
  out[1] = power < 0 ? '-' : '+';
  out[2] = static_cast<char>('0' + size / 10);
  out[3] = static_cast<char>('0' + size % 10);
  return out + 4;
}

// The digit string shown for an infinity or a NaN, by the value's encoding
// (the widening to Extended would quieten a signalling NaN).
const char* nonFiniteDigits(std::uint32_t bits) {
  constexpr std::uint32_t kFraction = 0x007FFFFF;
  constexpr std::uint32_t kQuietBit = 0x00400000;
  constexpr std::uint32_t kDefaultNaN = 0xFFC00000;
  if ((bits & kFraction) == 0) return "1#INF";
  if (bits == kDefaultNaN) return "1#IND";
  return (bits & kQuietBit) != 0 ? "1#QNAN" : "1#SNAN";
}

}  // namespace

std::size_t formatNumberInto(Single value, NumberTextBuffer& buffer) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t magnitudeBits = bits & 0x7FFFFFFF;
  char* out = buffer.data();
  *out++ = (bits >> 31) != 0 && magnitudeBits != 0 ? '-' : ' ';
  if (magnitudeBits == 0) {
    *out++ = '0';
  } else if (magnitudeBits >= 0x7F800000) {
    // The digit string has its last digit at 10^(1 - length): the point
    // follows its leading "1".
    const char* digits = nonFiniteDigits(bits);
    *out++ = *digits++;
    *out++ = '.';
    while (*digits != '\0') *out++ = *digits++;
  } else {
    out = layOutDigits(sevenDigits(magnitudeBits), out);
  }
  return static_cast<std::size_t>(out - buffer.data());
}

Text formatNumber(Single value) {
  NumberTextBuffer buffer;
  const std::size_t length = formatNumberInto(value, buffer);
  return Text(buffer.data(), length);
}

}  // namespace keldrane
