#include "numbers/power_of_ten.h"

#include <array>
#include <cstdint>

namespace keldrane {
namespace {

constexpr int kDigitsPerPosition = 7;

// Decoding at compile time keeps the loop free of any conversion; the
// encodings stay the single source of the values.
constexpr std::array<Extended, 42> kPowers = [] {
  std::array<Extended, 42> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = extendedOf(kPowerOfTenBits[i]);
  return values;
}();

}  // namespace

Extended powerOfTenScaleByDigits(Extended value, int exponent) {
  const std::size_t half = exponent < 0 ? kPowerOfTenNegativeHalf : 0;
  unsigned magnitude =
      exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  for (std::size_t row = half; magnitude != 0; magnitude >>= 3, row += kDigitsPerPosition) {
    const unsigned digit = magnitude & 7U;
    if (digit != 0) value = value * kPowers[row + digit - 1];
  }
  return value;
}

}  // namespace keldrane
