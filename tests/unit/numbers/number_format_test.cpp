/*
 * Checks the display text of Singles and the scaling by powers of ten against fixed cases. One
 * table of encodings and expected texts drives two tests, so the form that returns a string and
 * the form that fills a caller's buffer are held to the same answers. The scaling tests go from
 * simple to composed: small powers that are exact, then larger ones compared bit by bit with known
 * Extended values, then an exponent with several octal digits, spelled out as separate
 * multiplications.
 */
#include "numbers/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "numbers/power_of_ten.h"

namespace keldrane {
namespace {

// The text includes the sign position: a blank for positive values, as in " 12.5", and '-' for
// negative ones. Both zeros show the blank.
struct FormatCase {
  std::uint32_t bits;  // the Single's encoding
  const char* text;
  const char* what;
};

// Values are the Singles nearest to the numbers named, given by encoding so
// that no compiler conversion stands between the case and the code.
const FormatCase kFormatCases[] = {
    {0x00000000, " 0", "zero"},
    {0x80000000, " 0", "negative zero shows like zero"},
    {0x41480000, " 12.5", "12.5"},
    {0x3F000000, " .5", "0.5: no zero before the point"},
    {0xC18E38E5, "-17.77778", "-17.77778"},
    {0x43889333, " 273.15", "273.15, held as 273.149993896..."},
    {0x40C90E56, " 6.283", "6.283, held as 6.282999992..."},
    {0x449A522B, " 1234.568", "1234.5678 rounds at the seventh digit"},
    {0x4996B438, " 1234567", "1234567"},
    {0x4B3C614E, " 1.234568E+07", "12345678: eight digits before the point"},
    {0x4B189680, " 1E+07", "10000000"},
    {0x4B18967F, " 9999999", "9999999 stays fixed"},
    {0x3C4CCCCD, " .0125", "0.0125"},
    {0x3A83126F, " .001", "0.001"},
    {0xBA83126F, "-.001", "-0.001"},
    {0x38D1B717, " .0001", "0.0001, held as 9.99999975e-05"},
    {0x3DFCD6DE, " .1234567", "0.1234567: seventh place after the point"},
    {0x3C4A457E, " 1.234567E-02", "0.01234567: would need the eighth place"},
    {0x33D6BF95, " .0000001", "1E-07 in the seventh place"},
    {0x34210FB0, " 1.5E-07", "1.5E-07"},
    {0x322BCC77, " 1E-08", "1E-08"},
    {0x3C23D70A, " .01", "0.01, held as 0.0099999997...: carry through all seven"},
    {0x7F7FFFFF, " 3.402823E+38", "largest Single"},
    {0xFF7FFFFF, "-3.402823E+38", "its negative, the longest text"},
    {0x00000001, " 1.401298E-45", "smallest subnormal"},
    {0x3F800000, " 1", "1"},
    {0x41200000, " 10", "10: estimate one low, corrected by 0.1"},
    {0x501502F9, " 1E+10", "1E+10"},
    {0x3DCCCCCD, " .1", "0.1"},
    {0x358637BD, " .000001", "the nearest 1E-06 is 9.99999997e-07: carries"},
    {0x49742400, " 1000000", "1000000"},
    {0x4B7FFFFF, " 1.677722E+07", "2^24 - 1 rounds up at the eighth digit"},
    {0x3F7FFFFF, " .9999999", "just below 1: the eighth digit is 4"},
    {0x00800000, " 1.175494E-38", "smallest normal"},
    {0x2D800000, " 1.455192E-11", "2^-36"},
    {0x7F800000, " 1.#INF", "infinity"},
    {0xFF800000, "-1.#INF", "negative infinity"},
    {0xFFC00000, "-1.#IND", "the default NaN"},
    {0x7FC00000, " 1.#QNAN", "quiet NaN"},
    {0xFFC00001, "-1.#QNAN", "negative quiet NaN other than the default"},
    {0x7F800001, " 1.#SNAN", "signalling NaN"},
    {0xFFA00000, "-1.#SNAN", "negative signalling NaN"},
};

TEST(FormatNumber, GivesTheDisplayTextOfEachCase) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(formatNumber(singleFromBits(c.bits)), c.text) << c.what;
  }
}

// The longest texts reach the limit exactly: "-3.402823E+38" is a sign, seven digits, a point and
// four exponent characters, 13 in all.
TEST(FormatNumber, BufferFormAgreesAndNeverPassesThirteenCharacters) {
  for (const FormatCase& c : kFormatCases) {
    NumberTextBuffer buffer;
    // Filling the buffer first makes a returned length that is too long show up as stray '#' in
    // the comparison.
    buffer.fill('#');
    const std::size_t length = formatNumberInto(singleFromBits(c.bits), buffer);
    EXPECT_LE(length, 13U) << c.what;
    EXPECT_EQ(std::string(buffer.data(), length), c.text) << c.what;
  }
}

Extended powerOfTen(int exponent) {
  return powerOfTenScale(Extended(1), exponent);
}

Extended exactly(std::uint64_t integer) {
  return Extended::fromUnsigned(integer);
}

// 10^19 is below 2^64, so each of these powers fits both the 64-bit integer and the 64-bit
// significand. 10^20 would overflow the integer, so the loop cannot simply be extended.
TEST(PowerOfTenScale, PowersUpToTenToTheNineteenAreExact) {
  std::uint64_t power = 1;
  for (int exponent = 1; exponent <= 19; ++exponent) {
    power *= 10;
    EXPECT_EQ(powerOfTen(exponent), exactly(power)) << exponent;
  }
  EXPECT_EQ(powerOfTen(0), Extended(1));
}

// Holds the raw fields of an Extended: an exponent with bias 16383 and a significand whose top bit
// is worth 1. For 10^-1, 0x3FFB means 2^-4 and the significand is about 1.6, and 1.6 / 16 = 0.1.
struct PowerCase {
  int exponent;
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// Nearest Extended values, found with exact rational arithmetic.
const PowerCase kNearestPowers[] = {
    {-1, 0x3FFB, 0xCCCCCCCCCCCCCCCD},   {-8, 0x3FE4, 0xABCC77118461CEFD},
    {-56, 0x3F44, 0xFB158592BE068D2F},  {-128, 0x3E55, 0xDDD0467C64BCE4A1},
    {-320, 0x3BD7, 0xFD00B897478238D1}, {-448, 0x3A2E, 0xDB377599B6074245},
    {24, 0x404E, 0xD3C21BCECCEDA100},   {320, 0x4426, 0x81842F29F2CCE376},
    {448, 0x45CF, 0x957A4AE1EBF7F3D4},
};

TEST(PowerOfTenScale, TableEntriesAreTheNearestExtended) {
  for (const PowerCase& c : kNearestPowers) {
    const Extended power = powerOfTen(c.exponent);
    EXPECT_EQ(power.signAndExponent(), c.signAndExponent) << c.exponent;
    EXPECT_EQ(power.significand(), c.significand) << c.exponent;
  }
}

// A table that held just the positive powers and divided for the negative ones would fail here.
TEST(PowerOfTenScale, NegativePowersAreNotReciprocals) {
  // For these exponents 1 / (nearest 10^n) rounds one unit below the nearest 10^-n.
  for (const int exponent : {56, 128, 320, 448}) {
    EXPECT_NE(powerOfTen(-exponent), Extended(1) / powerOfTen(exponent)) << exponent;
  }
}

TEST(PowerOfTenScale, MultipliesByEachOctalDigitLowestFirst) {
  // 0o473 = 315: 10^3, then 10^56, then 10^256, each product rounded.
  const Extended x = Extended(Single{3.0f});
  // Each product is rounded to 64 bits, so another order of the factors could change the last bit.
  const Extended byDigits = x * powerOfTen(3) * powerOfTen(56) * powerOfTen(256);
  EXPECT_EQ(powerOfTenScale(x, 315), byDigits);
  // A negative exponent takes the same digits in the same order, with negative powers instead of
  // divisions.
  const Extended down = x * powerOfTen(-3) * powerOfTen(-56) * powerOfTen(-256);
  EXPECT_EQ(powerOfTenScale(x, -315), down);
  EXPECT_EQ(powerOfTenScale(x, 0), x);
}

}  // namespace
}  // namespace keldrane
