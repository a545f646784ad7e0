#pragma once

// The software Extended taken apart: the one form every operation works on
// and the rounding back to the format, shared by the arithmetic and by the
// power function's primitives.

#include <cstdint>

#include "runtime/extended_format.h"
#include "runtime/extended_software.h"

namespace keldrane::soft_extended {

inline constexpr int kBias = kExtendedExponentBias;
inline constexpr int kMaxBiased = kExtendedMaxBiased;
inline constexpr std::uint16_t kSignBit = kExtendedSignBit;
inline constexpr std::uint64_t kIntegerBit = kExtendedIntegerBit;
inline constexpr std::uint64_t kQuietBit = 0x4000000000000000u;
// The x87's default NaN, the result of every invalid operation.
inline constexpr SoftExtended kDefaultNaN = SoftExtended::fromBits(0xFFFF, 0xC000000000000000u);

// Unnormals and pseudo-infinities are encodings the x87 rejects as invalid operands.
enum class Kind { zero, finite, infinity, nan, invalid };

// A value taken apart. A finite one is significand * 2^(exponent - 63) with the
// integer bit set, subnormals normalised, so that every operation sees one form.
struct Unpacked {
  Kind kind;
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Unpacked unpack(SoftExtended value);

inline bool isInvalidOperand(const Unpacked& x) {
  return x.kind == Kind::invalid;
}
inline bool isNaNOperand(const Unpacked& x) {
  return x.kind == Kind::nan;
}

SoftExtended signedZero(bool negative);
SoftExtended signedInfinity(bool negative);

int leadingZeros128(U128 value);

// Rounds the non-zero magnitude mantissa * 2^(exponent - 127) to 64 bits, ties
// to even; bit 127 of mantissa is set and `sticky` tells whether non-zero bits
// lie below it. Below the normal range the grid is that of the subnormals.
SoftExtended roundToExtended(bool negative, int exponent, U128 mantissa, bool sticky);

// A NaN operand passes through made quiet; of two NaNs the x87 keeps a quiet
// one over a signalling one, then the one with the larger significand.
SoftExtended propagateNaN(SoftExtended a, SoftExtended b);

}  // namespace keldrane::soft_extended
