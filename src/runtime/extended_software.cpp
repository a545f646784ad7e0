#include "runtime/extended_software.h"

#include <algorithm>
#include <utility>


namespace keldrane {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr int kBias = SoftExtended::kBias;
constexpr int kMaxBiased = 0x7FFF;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
constexpr std::uint64_t kQuietBit = 0x4000000000000000u;
// The x87's default NaN, the result of every invalid operation.
constexpr SoftExtended kDefaultNaN = SoftExtended::fromBits(0xFFFF, 0xC000000000000000u);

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

Unpacked unpack(SoftExtended value) {
  const std::uint16_t word = value.signAndExponent();
  const std::uint64_t significand = value.significand();
  const bool negative = (word & kSignBit) != 0;
  const int biased = word & kMaxBiased;
  if (biased == kMaxBiased) {
    if ((significand & kIntegerBit) == 0) return {Kind::invalid, negative, 0, significand};
    return {(significand << 1) == 0 ? Kind::infinity : Kind::nan, negative, 0, significand};
  }
  if (biased == 0) {
    if (significand == 0) return {Kind::zero, negative, 0, 0};
    const int leadingZeros = std::countl_zero(significand);
    return {Kind::finite, negative, 1 - kBias - leadingZeros, significand << leadingZeros};
  }
  if ((significand & kIntegerBit) == 0) return {Kind::invalid, negative, 0, significand};
  return {Kind::finite, negative, biased - kBias, significand};
}

std::uint16_t signWord(bool negative) {
  return negative ? kSignBit : std::uint16_t{0};
}

SoftExtended signedZero(bool negative) {
  return SoftExtended::fromBits(signWord(negative), 0);
}

SoftExtended signedInfinity(bool negative) {
  return SoftExtended::fromBits(static_cast<std::uint16_t>(signWord(negative) | kMaxBiased),
                                kIntegerBit);
}

int leadingZeros128(U128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) return std::countl_zero(high);
  return 64 + std::countl_zero(static_cast<std::uint64_t>(value));
}

// Rounds the non-zero magnitude mantissa * 2^(exponent - 127) to 64 bits, ties
// to even; bit 127 of mantissa is set and `sticky` tells whether non-zero bits
// lie below it. Below the normal range the grid is that of the subnormals.
SoftExtended roundToExtended(bool negative, int exponent, U128 mantissa, bool sticky) {
  const int biased = exponent + kBias;
  const int shift = 64 + (biased < 1 ? 1 - biased : 0);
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

SoftExtended canonical(const Unpacked& x) {
  return roundToExtended(x.negative, x.exponent, U128{x.significand} << 64, false);
}

// A NaN operand passes through made quiet; of two NaNs the x87 keeps a quiet
// one over a signalling one, then the one with the larger significand.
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

bool isInvalidOperand(const Unpacked& x) {
  return x.kind == Kind::invalid;
}
bool isNaNOperand(const Unpacked& x) {
  return x.kind == Kind::nan;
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
  const int shift = 63 - format.fractionBits + (biased < 1 ? 1 - biased : 0);
  std::uint64_t kept = 0;
  bool half = false;
  bool rest = false;
  if (shift > 64) {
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
  return sign | std::min(exponentPart + kept, infinity);
}

// ---- Extra precision for the power function's primitives.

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

// The product of two normal values when it is normal too, the case of nearly
// every multiplication, rounded without taking the operands apart.
bool normalProduct(SoftExtended a, SoftExtended b, SoftExtended& result) {
  const int fieldA = a.signAndExponent() & kMaxBiased;
  const int fieldB = b.signAndExponent() & kMaxBiased;
  const bool normalOperands = fieldA != 0 && fieldA != kMaxBiased && fieldB != 0 &&
                              fieldB != kMaxBiased &&
                              (a.significand() & b.significand() & kIntegerBit) != 0;
  if (!normalOperands) return false;
  U128 product = U128{a.significand()} * b.significand();
  int field = fieldA + fieldB - kBias;
  if ((product >> 127) != 0) {
    ++field;
  } else {
    product <<= 1;
  }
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

Single SoftExtended::toSingle() const {
  return singleFromBits(static_cast<std::uint32_t>(roundToBinary(*this, {23, 127, 0xFF})));
}

double SoftExtended::toDouble() const {
  return doubleFromBits(roundToBinary(*this, {52, 1023, 0x7FF}));
}

bool SoftExtended::isZero() const {
  return unpack(*this).kind == Kind::zero;
}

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
  if (x.kind == Kind::zero && y.kind == Kind::zero) return signedZero(x.negative && y.negative);
  // The other operand, in its canonical encoding (a pseudo-subnormal becomes normal).
  if (x.kind == Kind::zero) return canonical(y);
  if (y.kind == Kind::zero) return canonical(x);
  if (magnitudeBelow(x, y)) std::swap(x, y);
  // Both significands sit 63 places up, so an alignment of up to 63 places
  // loses nothing; beyond that the lost bits only matter as a sticky bit.
  const int distance = x.exponent - y.exponent;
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
    if (sum == 0) return signedZero(false);
  }
  const int top = 127 - leadingZeros128(sum);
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
  U128 remainder = x.significand % y.significand;
  const U128 firstStep = remainder << 64;
  const U128 high = firstStep / y.significand;
  remainder = firstStep % y.significand;
  const U128 secondStep = remainder << 64;
  const U128 low = secondStep / y.significand;
  const bool sticky = secondStep % y.significand != 0;
  if (wholePart != 0) {
    const U128 mantissa = (U128{1} << 127) | (high << 63) | (low >> 1);
    return roundToExtended(negative, x.exponent - y.exponent, mantissa, sticky || (low & 1) != 0);
  }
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
  if (xZero) return y.negative ? std::partial_ordering::greater : std::partial_ordering::less;
  if (yZero) return x.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  if (x.negative != y.negative) {
    return x.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // Infinities rank above every finite magnitude.
  const auto rank = [](const Unpacked& u) { return u.kind == Kind::infinity ? 1 : 0; };
  std::partial_ordering magnitude = std::partial_ordering::equivalent;
  if (rank(x) != rank(y)) {
    magnitude = rank(x) < rank(y) ? std::partial_ordering::less : std::partial_ordering::greater;
  } else if (rank(x) == 0 && (magnitudeBelow(x, y) || magnitudeBelow(y, x))) {
    magnitude = magnitudeBelow(x, y) ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (!x.negative) return magnitude;
  return 0 <=> magnitude;
}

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
