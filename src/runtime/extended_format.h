#pragma once

#include <cstdint>

namespace keldrane {

// The fields of the x87 double-extended format, shared by both Extended types
// and the code that takes their bit patterns apart.
inline constexpr int kExtendedExponentBias = 16383;
// The biased exponent of infinities and NaNs, and the mask of the exponent field.
inline constexpr int kExtendedMaxBiased = 0x7FFF;
inline constexpr std::uint16_t kExtendedSignBit = 0x8000;
// The explicit integer bit of the significand.
inline constexpr std::uint64_t kExtendedIntegerBit = 0x8000000000000000u;

// Exact products of two 64-bit significands and wider intermediate results.
__extension__ typedef unsigned __int128 U128;

}  // namespace keldrane
