#include "numbers/number_format.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "numbers/power_of_ten.h"

namespace keldrane {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr int kExtendedBias = 16383;
constexpr int kSignificandBits = 64;
constexpr std::uint64_t kTenToThe16 = 10000000000000000ULL;
constexpr std::uint64_t kTenToThe9 = 1000000000ULL;
constexpr std::uint64_t kTenToThe8 = 100000000ULL;
constexpr int kMostDigits = 7;

// Just under half a unit of the sixteenth digit, in units of 2^-64.
constexpr std::uint64_t kHalfUnitBelow = 922;

// 1 - 922 * 2^-64 (exact): from here on the sixteen digits would reach 10^16.
constexpr Extended kDigitCeiling = Extended::fromBits(0x3FFE, 0 - kHalfUnitBelow);
// The Extended nearest 0.1, significand CCCCCCCCCCCCCCCD.
constexpr Extended kOneTenth = Extended::fromBits(0x3FFB, 0xCCCCCCCCCCCCCCCDu);

// A digit string read as an integer, times a power of ten.
struct Decimal {
  std::uint32_t digits;
  int exponent;
};

// The Extended exponent field and top eight significand bits of a positive
// Single once widened, read from the Single's own encoding: the widening is
// exact, and this way no Extended has to be stored and read back.
struct WidenedHead {
  std::int64_t biasedExponent;
  std::int64_t topEight;  // 128 to 255
};

WidenedHead widenedHead(std::uint32_t magnitudeBits) {
  constexpr std::uint32_t kFractionBits = 23;
  constexpr std::int64_t kSingleBias = 127;
  const std::uint32_t field = magnitudeBits >> kFractionBits;
  const std::uint32_t fraction = magnitudeBits & 0x7FFFFF;
  // A subnormal has no hidden bit and the exponent of the smallest normal.
  const std::uint32_t significand = field != 0 ? fraction | 0x800000 : fraction;
  const int leadingZeros = std::countl_zero(significand);  // 8 for a normal Single
  const std::int64_t biased =
      std::int64_t{field != 0 ? field : 1} - kSingleBias + kExtendedBias + 8 - leadingZeros;
  return {biased, (significand << leadingZeros) >> 24};
}

// The decimal exponent of a positive Single: the true one or one less.
int estimateDecimalExponent(std::uint32_t magnitudeBits) {
  const WidenedHead head = widenedHead(magnitudeBits);
  const std::int64_t b = head.biasedExponent;
  const std::int64_t scaled = b * 0x4D10 + (b >> 8) * 0x4D + head.topEight * 0x9A - 0x134312F4;
  return static_cast<int>(scaled >> 16);  // an arithmetic shift floors
}

// floor((y + 922 * 2^-64) * 10^16) for 1/16 <= y < 1 - 922 * 2^-64, exactly:
// y is significand / 2^shift, so the sum needs at most 68 bits and the product
// at most 122.
std::uint64_t sixteenDigits(Extended y) {
  const int shift = kExtendedBias + kSignificandBits - 1 - (y.signAndExponent() & 0x7FFF);
  assert(shift >= kSignificandBits && shift <= kSignificandBits + 4);
  const U128 sum = U128{y.significand()} + (U128{kHalfUnitBelow} << (shift - kSignificandBits));
  return static_cast<std::uint64_t>((sum * kTenToThe16) >> shift);
}

// A positive Single rounded to seven significant digits, trailing zeros removed.
Decimal sevenDigits(std::uint32_t magnitudeBits) {
  int exponent = estimateDecimalExponent(magnitudeBits);
  Extended y = powerOfTenScale(Extended(std::bit_cast<Single>(magnitudeBits)), -exponent);
  if (y >= kDigitCeiling) {
    y = y * kOneTenth;
    ++exponent;
  }
  // |x| is about 0.d1...d16 x 10^exponent. Only the first eight digits decide
  // the rounding to seven, whatever the other eight are.
  const std::uint64_t digits = sixteenDigits(y);
  auto kept = static_cast<std::uint32_t>(digits / kTenToThe9);
  assert(kept >= 1000000 && "the first of the sixteen digits is never 0");
  if ((digits / kTenToThe8) % 10 >= 5) ++kept;  // a carry leaves trailing zeros
  int lastPower = exponent - kMostDigits;
  while (kept % 10 == 0) {
    kept /= 10;
    ++lastPower;
  }
  return {kept, lastPower};
}

// Room for the decimal digits of any 32-bit value, although at most seven occur.
using DigitChars = std::array<char, 10>;

// The characters of a digit string, most significant first; returns how many.
int spellDigits(std::uint32_t digits, DigitChars& out) {
  DigitChars reversed;
  int count = 0;
  do {
    reversed[static_cast<std::size_t>(count++)] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits != 0);
  for (int i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i)] = reversed[static_cast<std::size_t>(count - 1 - i)];
  }
  return count;
}

char* copyChars(const char* from, int count, char* out) {
  for (int i = 0; i < count; ++i) *out++ = from[i];
  return out;
}

char* repeatZeros(int count, char* out) {
  for (int i = 0; i < count; ++i) *out++ = '0';
  return out;
}

// The body of the text for the digit string `digits` (count of them) whose
// last digit stands for 10^lastPower; returns the end of what was written.
char* layOutBody(const char* digits, int count, int lastPower, char* out) {
  const int beforePoint = count + lastPower;
  if (lastPower >= -kMostDigits && beforePoint <= kMostDigits) {
    if (beforePoint <= 0) {
      *out++ = '.';
      out = repeatZeros(-beforePoint, out);
      return copyChars(digits, count, out);
    }
    if (beforePoint < count) {
      out = copyChars(digits, beforePoint, out);
      *out++ = '.';
      return copyChars(digits + beforePoint, count - beforePoint, out);
    }
    out = copyChars(digits, count, out);
    return repeatZeros(beforePoint - count, out);
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    out = copyChars(digits + 1, count - 1, out);
  }
  *out++ = 'E';
  const int power = beforePoint - 1;
  *out++ = power < 0 ? '-' : '+';
  const int size = power < 0 ? -power : power;
  if (size >= 100) *out++ = static_cast<char>('0' + size / 100);
  *out++ = static_cast<char>('0' + size / 10 % 10);
  *out++ = static_cast<char>('0' + size % 10);
  return out;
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

int lengthOf(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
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
    const char* digits = nonFiniteDigits(bits);
    const int count = lengthOf(digits);
    out = layOutBody(digits, count, 1 - count, out);
  } else {
    const Decimal decimal = sevenDigits(magnitudeBits);
    DigitChars digits;
    const int count = spellDigits(decimal.digits, digits);
    out = layOutBody(digits.data(), count, decimal.exponent, out);
  }
  return static_cast<std::size_t>(out - buffer.data());
}

Text formatNumber(Single value) {
  NumberTextBuffer buffer;
  const std::size_t length = formatNumberInto(value, buffer);
  return Text(buffer.data(), length);
}

}  // namespace keldrane
