#include "runtime/extended_software.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "runtime/extended_software_parts.h"

namespace keldrane {
namespace soft_extended {

// A finite result has bit 63 of its significand set, even for a subnormal, and stands for
// significand / 2^63 * 2^exponent. The other kinds carry exponent 0, so the kind must be checked
// before exponents are compared.
Unpacked unpack(SoftExtended value) {
  const std::uint16_t word = value.signAndExponent();
  const std::uint64_t significand = value.significand();
  const bool negative = (word & kSignBit) != 0;
  const int biased = word & kMaxBiased;
  if (biased == kMaxBiased) {
    if ((significand & kIntegerBit) == 0) return {Kind::invalid, negative, 0, significand};
    // The shift drops the integer bit and leaves the fraction: zero means an infinity, anything
    // else a NaN.
    return {(significand << 1) == 0 ? Kind::infinity : Kind::nan, negative, 0, significand};
  }
  if (biased == 0) {
    if (significand == 0) return {Kind::zero, negative, 0, 0};
    const int leadingZeros = std::countl_zero(significand);
    // Field 0 has the same scale as field 1, hence 1 - kBias. The smallest subnormal, significand
    // 1, has 63 leading zeros and unpacks to exponent -16445 with only the top bit set.
    return {Kind::finite, negative, 1 - kBias - leadingZeros, significand << leadingZeros};
  }
  if ((significand & kIntegerBit) == 0) return {Kind::invalid, negative, 0, significand};
  return {Kind::finite, negative, biased - kBias, significand};
}

namespace {

std::uint16_t signWord(bool negative) {
  return negative ? kSignBit : std::uint16_t{0};
}

}  // namespace

SoftExtended signedZero(bool negative) {
  return SoftExtended::fromBits(signWord(negative), 0);
}

SoftExtended signedInfinity(bool negative) {
  return SoftExtended::fromBits(static_cast<std::uint16_t>(signWord(negative) | kMaxBiased),
                                kIntegerBit);
}

// Gives 128 for zero, but add returns before calling it with a zero sum.
int leadingZeros128(U128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) return std::countl_zero(high);
  return 64 + std::countl_zero(static_cast<std::uint64_t>(value));
}

// Expects bit 127 of the mantissa to be set, the value being mantissa / 2^127 * 2^exponent; sticky
// says that non-zero bits lie below the mantissa. The upper 64 bits are kept, or fewer for a
// subnormal, and the first dropped bit (half) and the others (rest) decide the rounding.
SoftExtended roundToExtended(bool negative, int exponent, U128 mantissa, bool sticky) {
  const int biased = exponent + kBias;
  const int shift = 64 + (biased < 1 ? 1 - biased : 0);
  // Below half the smallest subnormal, so the result is zero. At a shift of exactly 128 the value
  // is at least that half, and is handled apart because shifting a 128-bit integer by 128 is
  // undefined.
  if (shift > 128) return signedZero(negative);
  U128 kept = 0;
  bool half = false;
  bool rest = sticky;
  if (shift == 128) {
    half = true;
    rest = rest || (mantissa << 1) != 0;
  } else {
    kept = mantissa >> shift;
    half = ((mantissa >> (shift - 1)) & 1) != 0;
    rest = rest || (mantissa & ((U128{1} << (shift - 1)) - 1)) != 0;
  }
  // Above the middle rounds up; exactly in the middle rounds up only from an odd value, so the
  // result is even. U128 leaves room for the carry to 2^64.
  if (half && (rest || (kept & 1) != 0)) ++kept;
  int field = 0;
  if (biased >= 1) {
    field = biased;
    if ((kept >> 64) != 0) {  // rounded up to the next power of two
      kept >>= 1;
      ++field;
    }
  } else {
    field = (kept >> 63) != 0 ? 1 : 0;  // a subnormal rounded up to the smallest normal
  }
  if (field >= kMaxBiased) return signedInfinity(negative);
  return SoftExtended::fromBits(static_cast<std::uint16_t>(signWord(negative) | field),
                                static_cast<std::uint64_t>(kept));
}

// At least one operand must be a NaN. Of two, a quiet one wins over a signalling one, then the
// larger significand, then the positive sign. The choice looks at the significands as they came
// in, before the quiet bit is set.
SoftExtended propagateNaN(SoftExtended a, SoftExtended b) {
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  auto quiet = [](SoftExtended v) {
    return SoftExtended::fromBits(v.signAndExponent(), v.significand() | kQuietBit);
  };
  if (x.kind != Kind::nan) return quiet(b);
  if (y.kind != Kind::nan) return quiet(a);
  const bool aQuiet = (x.significand & kQuietBit) != 0;
  const bool bQuiet = (y.significand & kQuietBit) != 0;
  if (aQuiet != bQuiet) return quiet(aQuiet ? a : b);
  if (x.significand != y.significand) return quiet(x.significand > y.significand ? a : b);
  return quiet(x.negative ? b : a);
}

}  // namespace soft_extended

namespace {

using namespace soft_extended;

// The low half of the mantissa is zero, so repacking an unpacked operand rounds nothing away and
// can only change its encoding.
SoftExtended canonical(const Unpacked& x) {
  return roundToExtended(x.negative, x.exponent, U128{x.significand} << 64, false);
}

// Results with an infinity or NaN operand, or an unsupported encoding.
// Returns false when both operands are zero or finite.
bool specialSum(const Unpacked& x, const Unpacked& y, SoftExtended a, SoftExtended b,
                SoftExtended& result) {
  if (isInvalidOperand(x) || isInvalidOperand(y)) {
    result = kDefaultNaN;
  } else if (isNaNOperand(x) || isNaNOperand(y)) {
    result = propagateNaN(a, b);
  } else if (x.kind == Kind::infinity && y.kind == Kind::infinity) {
    // Infinities of opposite sign have no sum, which makes it an invalid operation.
    result = x.negative == y.negative ? a : kDefaultNaN;
  } else if (x.kind == Kind::infinity) {
    result = a;
  } else if (y.kind == Kind::infinity) {
    result = b;
  } else {
    return false;
  }
  return true;
}

// Only for finite non-zero operands: with both top bits set, the larger exponent alone settles the
// order. A zero or an infinity would mislead it through its placeholder exponent.
bool magnitudeBelow(const Unpacked& x, const Unpacked& y) {
  if (x.exponent != y.exponent) return x.exponent < y.exponent;
  return x.significand < y.significand;
}

// The binary32 or binary64 encoding nearest to a value, ties to even.
struct BinaryFormat {
  int fractionBits;
  int bias;
  int maxBiased;
};

std::uint64_t roundToBinary(SoftExtended value, BinaryFormat format) {
  const Unpacked x = unpack(value);
  // The sign sits above the fraction and exponent fields: bit 31 for binary32, bit 63 for
  // binary64.
  const int signShift = format.fractionBits + (format.maxBiased == 0xFF ? 8 : 11);
  const std::uint64_t sign = std::uint64_t{x.negative} << signShift;
  const std::uint64_t infinity = static_cast<std::uint64_t>(format.maxBiased)
                                 << format.fractionBits;
  const std::uint64_t quiet = std::uint64_t{1} << (format.fractionBits - 1);
  switch (x.kind) {
    case Kind::zero:
      return sign;
    case Kind::infinity:
      return sign | infinity;
    case Kind::nan: {
      const std::uint64_t payload =
          (x.significand >> (63 - format.fractionBits)) & ((quiet << 1) - 1);
      return sign | infinity | quiet | payload;
    }
    case Kind::invalid:
      return (std::uint64_t{1} << signShift) | infinity | quiet;
    case Kind::finite:
      break;
  }
  const int biased = x.exponent + format.bias;
  if (biased >= format.maxBiased) return sign | infinity;
  // For binary32 a normal value drops 40 bits and keeps 24, the leading one included. Each step
  // below the normal range drops one more.
  const int shift = 63 - format.fractionBits + (biased < 1 ? 1 - biased : 0);
  std::uint64_t kept = 0;
  bool half = false;
  bool rest = false;
  if (shift > 64) {
    // Less than half the smallest subnormal: half stays false and the result is a signed zero.
    rest = true;
  } else if (shift == 64) {
    half = true;
    rest = (x.significand << 1) != 0;
  } else {
    kept = x.significand >> shift;
    half = ((x.significand >> (shift - 1)) & 1) != 0;
    rest = (x.significand & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
  }
  if (half && (rest || (kept & 1) != 0)) ++kept;
  // A carry out of the fraction steps the exponent, up to the infinity.
  const std::uint64_t exponentPart =
      biased >= 1 ? static_cast<std::uint64_t>(biased - 1) << format.fractionBits : 0;
  // The leading one in kept adds the last unit to the exponent field, which is why exponentPart
  // uses biased - 1. For 1.0f, 126 << 23 plus 1 << 23 gives 0x3F800000. A subnormal that rounds up
  // to 1 << 23 likewise becomes the smallest normal.
  return sign | std::min(exponentPart + kept, infinity);
}

// The product of two normal values when it is normal too, the case of nearly
// every multiplication, rounded without taking the operands apart.
bool normalProduct(SoftExtended a, SoftExtended b, SoftExtended& result) {
  const int fieldA = a.signAndExponent() & kMaxBiased;
  const int fieldB = b.signAndExponent() & kMaxBiased;
  const bool normalOperands = fieldA != 0 && fieldA != kMaxBiased && fieldB != 0 &&
                              fieldB != kMaxBiased &&
                              (a.significand() & b.significand() & kIntegerBit) != 0;
  // False means that the result was not set and multiply must take its general path.
  if (!normalOperands) return false;
  U128 product = U128{a.significand()} * b.significand();
  int field = fieldA + fieldB - kBias;
  // Two significands with the top bit set give a product of 127 or 128 bits. For 1.5 * 1.5 bit 127
  // is set, so the field rises to 16384 and the significand reads 1.125, which is 2.25.
  if ((product >> 127) != 0) {
    ++field;
  } else {
    product <<= 1;
  }
  // Subnormal and overflowing results need the other rounding in roundToExtended, so they are left
  // to it.
  if (field < 1 || field >= kMaxBiased) return false;
  auto kept = static_cast<std::uint64_t>(product >> 64);
  const auto rest = static_cast<std::uint64_t>(product);
  if (rest > kIntegerBit || (rest == kIntegerBit && (kept & 1) != 0)) {
    if (++kept == 0) {  // rounded up to the next power of two
      kept = kIntegerBit;
      ++field;
    }
  }
  if (field >= kMaxBiased) return false;
  const auto sign =
      static_cast<std::uint16_t>((a.signAndExponent() ^ b.signAndExponent()) & kSignBit);
  result = SoftExtended::fromBits(static_cast<std::uint16_t>(sign | field), kept);
  return true;
}

}  // namespace

Single SoftExtended::toSingle() const noexcept {
  return singleFromBits(static_cast<std::uint32_t>(roundToBinary(*this, {23, 127, 0xFF})));
}

double SoftExtended::toDouble() const noexcept {
  return doubleFromBits(roundToBinary(*this, {52, 1023, 0x7FF}));
}

bool SoftExtended::isZero() const {
  return unpack(*this).kind == Kind::zero;
}

// Unsupported encodings count as NaNs too, which agrees with compare calling them unordered.
bool SoftExtended::isNaN() const {
  const Kind kind = unpack(*this).kind;
  return kind == Kind::nan || kind == Kind::invalid;
}

bool SoftExtended::isInfinite() const {
  return unpack(*this).kind == Kind::infinity;
}

SoftExtended SoftExtended::add(SoftExtended a, SoftExtended b) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  SoftExtended special;
  if (specialSum(x, y, a, b, special)) return special;
  // Only two negative zeros add up to -0; mixed signs give +0.
  if (x.kind == Kind::zero && y.kind == Kind::zero) return signedZero(x.negative && y.negative);
  // The other operand, in its canonical encoding (a pseudo-subnormal becomes normal).
  if (x.kind == Kind::zero) return canonical(y);
  if (y.kind == Kind::zero) return canonical(x);
  // With x the larger magnitude, the subtraction below cannot go negative and the result takes the
  // sign of x.
  if (magnitudeBelow(x, y)) std::swap(x, y);
  // Both significands sit 63 places up, so an alignment of up to 63 places
  // loses nothing; beyond that the lost bits only matter as a sticky bit.
  const int distance = x.exponent - y.exponent;
  // Placing the significand at bits 63 to 126 leaves bit 127 free for the carry of an addition.
  const U128 larger = U128{x.significand} << 63;
  U128 smaller = U128{y.significand} << 63;
  bool sticky = false;
  if (distance >= 128) {
    smaller = 0;
    sticky = true;
  } else if (distance > 0) {
    sticky = (smaller & ((U128{1} << distance) - 1)) != 0;
    smaller >>= distance;
  }
  U128 sum = 0;
  if (x.negative == y.negative) {
    sum = larger + smaller;
  } else {
    // The lost bits make the difference a little smaller than larger - smaller.
    sum = larger - smaller - U128{sticky};
    // An exact cancellation gives +0 whatever the operands' signs, as rounding to nearest
    // requires.
    if (sum == 0) return signedZero(false);
  }
  const int top = 127 - leadingZeros128(sum);
  // Bit 126 has the weight of x.exponent. For 1 + 1 the sum's top bit is 127, so the exponent
  // becomes 1; for 1.5 - 1 it is 125, giving exponent -1 and the value 0.5.
  return roundToExtended(x.negative, x.exponent - 126 + top, sum << (127 - top), sticky);
}

SoftExtended SoftExtended::subtract(SoftExtended a, SoftExtended b) {
  if (b.isNaN()) return add(a, b);  // a NaN passes through with its own sign
  return add(a, -b);
}

SoftExtended SoftExtended::multiply(SoftExtended a, SoftExtended b) {
  SoftExtended normal;
  if (normalProduct(a, b, normal)) return normal;
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (isInvalidOperand(x) || isInvalidOperand(y)) return kDefaultNaN;
  if (isNaNOperand(x) || isNaNOperand(y)) return propagateNaN(a, b);
  // Comes before the zero test because infinity times zero is invalid, not zero.
  if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
    if (x.kind == Kind::zero || y.kind == Kind::zero) return kDefaultNaN;
    return signedInfinity(negative);
  }
  if (x.kind == Kind::zero || y.kind == Kind::zero) return signedZero(negative);
  const U128 product = U128{x.significand} * y.significand;
  if ((product >> 127) != 0) {
    return roundToExtended(negative, x.exponent + y.exponent + 1, product, false);
  }
  return roundToExtended(negative, x.exponent + y.exponent, product << 1, false);
}

SoftExtended SoftExtended::quotient(SoftExtended a, SoftExtended b) {
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (isInvalidOperand(x) || isInvalidOperand(y)) return kDefaultNaN;
  if (isNaNOperand(x) || isNaNOperand(y)) return propagateNaN(a, b);
  if (x.kind == Kind::infinity) {
    return y.kind == Kind::infinity ? kDefaultNaN : signedInfinity(negative);
  }
  if (y.kind == Kind::infinity) return signedZero(negative);
  if (y.kind == Kind::zero) return x.kind == Kind::zero ? kDefaultNaN : signedInfinity(negative);
  if (x.kind == Kind::zero) return signedZero(negative);
  // Long division in 64-bit steps: the whole part (0 or 1), then 128 bits.
  const U128 wholePart = x.significand / y.significand;
  // Each remainder is below the 64-bit divisor, so shifting it up by 64 still fits in U128 and
  // each step yields at most 64 bits.
  U128 remainder = x.significand % y.significand;
  const U128 firstStep = remainder << 64;
  const U128 high = firstStep / y.significand;
  remainder = firstStep % y.significand;
  const U128 secondStep = remainder << 64;
  const U128 low = secondStep / y.significand;
  const bool sticky = secondStep % y.significand != 0;
  if (wholePart != 0) {
    // The whole part takes bit 127, which pushes the lowest quotient bit out; it joins the sticky
    // flag instead. For 3 / 2 the whole part is 1 and high is 2^63, giving 1.5 with exponent 0.
    const U128 mantissa = (U128{1} << 127) | (high << 63) | (low >> 1);
    return roundToExtended(negative, x.exponent - y.exponent, mantissa, sticky || (low & 1) != 0);
  }
  // A dividend significand below the divisor's gives a quotient between 1/2 and 1, so the top bit
  // of high is already set and the exponent drops by one. For 1 / 3 it is 0 - 1 - 1 = -2, with a
  // mantissa of 1.333.
  return roundToExtended(negative, x.exponent - y.exponent - 1, (high << 64) | low, sticky);
}

std::partial_ordering SoftExtended::compare(SoftExtended a, SoftExtended b) {
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  if (isNaNOperand(x) || isNaNOperand(y) || isInvalidOperand(x) || isInvalidOperand(y)) {
    return std::partial_ordering::unordered;
  }
  const bool xZero = x.kind == Kind::zero;
  const bool yZero = y.kind == Kind::zero;
  if (xZero && yZero) return std::partial_ordering::equivalent;
  // Zeros are settled by the other sign alone, since their exponent of 0 would rank them above
  // 0.5, whose exponent is -1.
  if (xZero) return y.negative ? std::partial_ordering::greater : std::partial_ordering::less;
  if (yZero) return x.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  if (x.negative != y.negative) {
    return x.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // Infinities rank above every finite magnitude.
  const auto rank = [](const Unpacked& u) { return u.kind == Kind::infinity ? 1 : 0; };
  std::partial_ordering magnitude = std::partial_ordering::equivalent;
  // Two infinities of the same sign have equal rank, skip both branches and stay equivalent.
  if (rank(x) != rank(y)) {
    magnitude = rank(x) < rank(y) ? std::partial_ordering::less : std::partial_ordering::greater;
  } else if (rank(x) == 0 && (magnitudeBelow(x, y) || magnitudeBelow(y, x))) {
    magnitude = magnitudeBelow(x, y) ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (!x.negative) return magnitude;
  // Among negative values the larger magnitude is the smaller number; comparing 0 with the
  // ordering reverses it.
  return 0 <=> magnitude;
}

}  // namespace keldrane
