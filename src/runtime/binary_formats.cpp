/*
 * Moves values between floating-point types and same-sized integers with std::bit_cast, which
 * copies the pattern unchanged: 1.0f and 0x3F800000 map to each other.
 */
#include "runtime/binary_formats.h"

#include <bit>

namespace keldrane {

Single singleFromBits(std::uint32_t bits) noexcept {
  return std::bit_cast<Single>(bits);
}
std::uint32_t bitsOfSingle(Single value) noexcept {
  return std::bit_cast<std::uint32_t>(value);
}
double doubleFromBits(std::uint64_t bits) noexcept {
  return std::bit_cast<double>(bits);
}
std::uint64_t bitsOfDouble(double value) noexcept {
  return std::bit_cast<std::uint64_t>(value);
}

}  // namespace keldrane
