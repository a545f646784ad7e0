#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/extended.h"
#include "runtime/extended_format.h"

namespace keldrane {

// One entry of the table as its Extended encoding.
struct PowerOfTenBits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// The Extended nearest to each power. Made by tools/gen_powers_of_ten.py with
// exact rational arithmetic; the negative powers are rounded from the exact
// fractions, not taken as reciprocals. Row g * 7 + (k - 1) of each half holds
// 10^(k * 8^g).
inline constexpr std::array<PowerOfTenBits, 42> kPowerOfTenBits{{
    // 10^(k*8^g)
    {0x4002, 0xA000000000000000},  // 1e1
    {0x4005, 0xC800000000000000},  // 1e2
    {0x4008, 0xFA00000000000000},  // 1e3
    {0x400C, 0x9C40000000000000},  // 1e4
    {0x400F, 0xC350000000000000},  // 1e5
    {0x4012, 0xF424000000000000},  // 1e6
    {0x4016, 0x9896800000000000},  // 1e7
    {0x4019, 0xBEBC200000000000},  // 1e8
    {0x4034, 0x8E1BC9BF04000000},  // 1e16
    {0x404E, 0xD3C21BCECCEDA100},  // 1e24
    {0x4069, 0x9DC5ADA82B70B59E},  // 1e32
    {0x4083, 0xEB194F8E1AE525FD},  // 1e40
    {0x409E, 0xAF298D050E4395D7},  // 1e48
    {0x40B9, 0x82818F1281ED44A0},  // 1e56
    {0x40D3, 0xC2781F49FFCFA6D5},  // 1e64
    {0x41A8, 0x93BA47C980E98CE0},  // 1e128
    {0x427C, 0xE070F78D3927556B},  // 1e192
    {0x4351, 0xAA7EEBFB9DF9DE8E},  // 1e256
    {0x4426, 0x81842F29F2CCE376},  // 1e320
    {0x44FA, 0xC4C5E310AEF8AA17},  // 1e384
    {0x45CF, 0x957A4AE1EBF7F3D4},  // 1e448
    // 10^-(k*8^g)
    {0x3FFB, 0xCCCCCCCCCCCCCCCD},  // 1e-1
    {0x3FF8, 0xA3D70A3D70A3D70A},  // 1e-2
    {0x3FF5, 0x83126E978D4FDF3B},  // 1e-3
    {0x3FF1, 0xD1B71758E219652C},  // 1e-4
    {0x3FEE, 0xA7C5AC471B478423},  // 1e-5
    {0x3FEB, 0x8637BD05AF6C69B6},  // 1e-6
    {0x3FE7, 0xD6BF94D5E57A42BC},  // 1e-7
    {0x3FE4, 0xABCC77118461CEFD},  // 1e-8
    {0x3FC9, 0xE69594BEC44DE15B},  // 1e-16
    {0x3FAF, 0x9ABE14CD44753B53},  // 1e-24
    {0x3F94, 0xCFB11EAD453994BA},  // 1e-32
    {0x3F7A, 0x8B61313BBABCE2C6},  // 1e-40
    {0x3F5F, 0xBB127C53B17EC159},  // 1e-48
    {0x3F44, 0xFB158592BE068D2F},  // 1e-56
    {0x3F2A, 0xA87FEA27A539E9A5},  // 1e-64
    {0x3E55, 0xDDD0467C64BCE4A1},  // 1e-128
    {0x3D81, 0x91FF83775423CC06},  // 1e-192
    {0x3CAC, 0xC0314325637A193A},  // 1e-256
    {0x3BD7, 0xFD00B897478238D1},  // 1e-320
    {0x3B03, 0xA686E3E8B11B0858},  // 1e-384
    {0x3A2E, 0xDB377599B6074245},  // 1e-448
}};

inline constexpr std::size_t kPowerOfTenNegativeHalf = 21;

// A positive normal Extended as significand x 2^(exponent - 63), the top bit
// of the significand set: the form in which number display scales by powers
// of ten with integer arithmetic.
struct WideValue {
  std::uint64_t significand;
  int exponent;
};

constexpr WideValue wideValueOf(PowerOfTenBits bits) {
  return {bits.significand, bits.signAndExponent - kExtendedExponentBias};
}

// a x b rounded to a 64-bit significand, to nearest, ties to even: exactly the
// rounding of an Extended multiplication, the x87's at its 64-bit precision
// and the software type's alike, for every product inside the Extended normal
// range (2^-16382 to 2^16384), where neither underflow nor overflow changes
// it. Number display's products, a Single times powers of ten up to 10^+-45,
// stay between 2^-300 and 2^300.
constexpr WideValue roundedProduct(WideValue a, WideValue b) {
  const U128 product = U128{a.significand} * b.significand;
  auto high = static_cast<std::uint64_t>(product >> 64);
  auto low = static_cast<std::uint64_t>(product);
  // The exact product lies in [2^126, 2^128): bring its top bit to bit 127.
  const std::uint64_t top = high >> 63;
  if (top == 0) {
    high = high << 1 | low >> 63;
    low <<= 1;
  }
  // Up when the dropped part is above half a unit, or exactly half and the
  // kept part is odd.
  const std::uint64_t roundUp = (low >> 63) & (((low << 1) != 0 ? 1u : 0u) | (high & 1));
  high += roundUp;
  // A carry out of all ones leaves 2^64: the significand 2^63, one binade up.
  const std::uint64_t carriedOut = high == 0 ? 1 : 0;
  high |= carriedOut << 63;
  return {high, a.exponent + b.exponent + static_cast<int>(top + carriedOut)};
}

// The factors of the two lowest octal positions of an exponent, index 0
// being 1: for an exponent below 64 in magnitude each position then takes a
// product always, by the table entry or by 1 where its digit is 0. A product
// by 1 is exact (the significand passes unchanged), so the values are those of
// the one or two products by the table entries alone, in the same order, and
// no branch on the digits is left to be mispredicted.
template <typename Value>
struct PositionFactors {
  std::array<Value, 8> low;   // 10^(+-k)
  std::array<Value, 8> high;  // 10^(+-8k)
};

template <typename Value, typename Decode>
constexpr std::array<PositionFactors<Value>, 2> positionFactors(Value one, Decode decode) {
  std::array<PositionFactors<Value>, 2> factors{};
  for (std::size_t sign = 0; sign < 2; ++sign) {
    const std::size_t half = sign == 1 ? kPowerOfTenNegativeHalf : 0;
    factors[sign].low[0] = one;
    factors[sign].high[0] = one;
    for (std::size_t k = 1; k < 8; ++k) {
      factors[sign].low[k] = decode(kPowerOfTenBits[half + k - 1]);
      factors[sign].high[k] = decode(kPowerOfTenBits[half + 7 + k - 1]);
    }
  }
  return factors;
}

constexpr Extended extendedOf(PowerOfTenBits bits) {
  return Extended::fromBits(bits.signAndExponent, bits.significand);
}

inline constexpr std::array<PositionFactors<WideValue>, 2> kWideFactors =
    positionFactors(WideValue{std::uint64_t{1} << 63, 0}, wideValueOf);
inline constexpr std::array<PositionFactors<Extended>, 2> kExtendedFactors =
    positionFactors(Extended(1), extendedOf);

// powerOfTenScale for |exponent| >= 64, where the digits decide which products
// are taken.
Extended powerOfTenScaleByDigits(Extended value, int exponent);

// value x 10^exponent, one rounded Extended multiplication per non-zero octal
// digit of |exponent|, lowest digit first, by the table of the 42 nearest
// Extended powers 10^(+-k*8^g), g = 0..2, k = 1..7. |exponent| must be below
// 512. Inline: number reading scales every entry with a point or an exponent.
inline Extended powerOfTenScale(Extended value, int exponent) {
  const unsigned magnitude =
      exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  if (magnitude >= 64) return powerOfTenScaleByDigits(value, exponent);
  const PositionFactors<Extended>& factors = kExtendedFactors[exponent < 0 ? 1 : 0];
  return value * factors.low[magnitude & 7] * factors.high[magnitude >> 3];
}

// The same as powerOfTenScale for |exponent| < 64, on a WideValue: the same
// entries in the same order, each product rounded as an Extended
// multiplication rounds it (roundedProduct).
constexpr WideValue powerOfTenScaleWide(WideValue value, int exponent) {
  const unsigned magnitude =
      exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  const PositionFactors<WideValue>& factors = kWideFactors[exponent < 0 ? 1 : 0];
  value = roundedProduct(value, factors.low[magnitude & 7]);
  return roundedProduct(value, factors.high[magnitude >> 3]);
}

}  // namespace keldrane
