#include "numbers/power_of_ten.h"

#include <array>
#include <cassert>
#include <cstdint>

namespace keldrane {
namespace {

struct ExtendedBits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// The Extended nearest to each power, as its encoding. Made by
// tools/gen_powers_of_ten.py with exact rational arithmetic; the negative powers
// are rounded from the exact fractions, not taken as reciprocals. Row
// g * 7 + (k - 1) of each half holds 10^(k * 8^g).
constexpr std::array<ExtendedBits, 42> kPowerBits{{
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

constexpr int kDigitsPerPosition = 7;
constexpr int kPositions = 3;
constexpr std::size_t kNegativeHalf = kDigitsPerPosition * kPositions;

// Decoding at compile time keeps the hot path free of any conversion; the
// encodings above stay the single source of the values.
constexpr std::array<Extended, 42> decodeAll() {
  std::array<Extended, 42> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = Extended::fromBits(kPowerBits[i].signAndExponent, kPowerBits[i].significand);
  }
  return values;
}

constexpr std::array<Extended, 42> kPowers = decodeAll();

}  // namespace

Extended powerOfTenScale(Extended value, int exponent) {
  const std::size_t half = exponent < 0 ? kNegativeHalf : 0;
  unsigned magnitude =
      exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  for (std::size_t row = half; magnitude != 0; magnitude >>= 3, row += kDigitsPerPosition) {
    const unsigned digit = magnitude & 7U;
    if (digit != 0) value = value * kPowers[row + digit - 1];
  }
  return value;
}

}  // namespace keldrane
