/*
 * Checks Extended down to its stored bits: how Singles and doubles enter it, how its operations
 * round, and which errors a division by zero raises. Most tests walk a table of inputs with the
 * expected sign, exponent and significand, and pass each result to expectBits. The expected bits
 * are the same whichever type the build selects, so both implementations answer to one set of
 * tables. The fixture applies the arithmetic settings before each test body runs.
 */
#include "runtime/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "extended_values.h"
#include "runtime/arithmetic.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// The choice of the working type, restated from the CPU and the build option:
// the x87 type only on x86 without KELDRANE_SOFT_EXTENDED; every other CPU
// (aarch64 among them) takes the software type by itself.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KELDRANE_SOFT_EXTENDED)
static_assert(std::is_same_v<Extended, HardExtended>, "x86 computes Extended on the x87");
#else
static_assert(std::is_same_v<Extended, SoftExtended>, "elsewhere Extended is the software type");
#endif
#if !defined(__x86_64__) && !defined(__i386__)
static_assert(!KELDRANE_HAS_HARDWARE_EXTENDED, "no x87 type outside x86");
#endif

using fixtures::opaque;
using fixtures::powerOfTwo;
using fixtures::toLongDouble;

// The top bit of signAndExponent is the sign and the other 15 hold the exponent plus 0x3FFF. The
// significand stores its leading 1 explicitly, so 1 is {0x3FFF, 0x8000000000000000} and -1.5 is
// {0xBFFF, 0xC000000000000000}.
struct Bits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// Compares encodings rather than values, since a floating-point comparison would take -0 for 0 and
// find a NaN unequal to itself.
void expectBits(Extended value, Bits expected) {
  EXPECT_EQ(value.signAndExponent(), expected.signAndExponent)
      << std::hex << value.signAndExponent();
  EXPECT_EQ(value.significand(), expected.significand) << std::hex << value.significand();
}

class ExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override { applyArithmeticSettings(); }
};

TEST_F(ExtendedTest, SingleEntersExactly) {
  struct Case {
    std::uint32_t single;
    Bits expected;
  };
  // The exponent is rebiased and the 24-bit significand moves up 40 bits. For 0x3DCCCCCD the field
  // 123 means 2^-4, giving 16383 - 4 = 0x3FFB, and 0xCCCCCD becomes 0xCCCCCD0000000000. Subnormals
  // gain a leading 1 because the exponent range here is wider.
  const Case cases[] = {
      {0x3F800000, {0x3FFF, 0x8000000000000000}},  // 1
      {0x3DCCCCCD, {0x3FFB, 0xCCCCCD0000000000}},  // 0.1
      {0xBFC00000, {0xBFFF, 0xC000000000000000}},  // -1.5
      {0x3FE66666, {0x3FFF, 0xE666660000000000}},  // 1.8
      {0x7F7FFFFF, {0x407E, 0xFFFFFF0000000000}},  // largest finite
      {0x00800000, {0x3F81, 0x8000000000000000}},  // smallest normal
      {0x007FFFFF, {0x3F80, 0xFFFFFE0000000000}},  // largest subnormal, normal in Extended
      {0x00000001, {0x3F6A, 0x8000000000000000}},  // smallest subnormal, 2^-149
      {0x80000000, {0x8000, 0x0000000000000000}},  // -0 keeps its sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.single);
    expectBits(ext(singleFromBits(c.single)), c.expected);
  }
}

TEST_F(ExtendedTest, DoubleEntersExactly) {
  struct Case {
    std::uint64_t binary64;
    Bits expected;
  };
  // Here the 53-bit significand moves up 11 bits: 0x1999999999999A becomes 0xCCCCCCCCCCCCD000. The
  // smallest subnormal gets the exponent 16383 - 1074 = 0x3BCD.
  const Case cases[] = {
      {0x412E848000000000, {0x4012, 0xF424000000000000}},  // 1000000, the energy divisor
      {0x3FB999999999999A, {0x3FFB, 0xCCCCCCCCCCCCD000}},  // 0.1
      {0x7FEFFFFFFFFFFFFF, {0x43FE, 0xFFFFFFFFFFFFF800}},  // largest finite
      {0x0000000000000001, {0x3BCD, 0x8000000000000000}},  // 2^-1074
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.binary64);
    expectBits(ext(doubleFromBits(c.binary64)), c.expected);
  }
}

TEST_F(ExtendedTest, FromBitsRoundTrips) {
  const Extended value = Extended::fromBits(0xC123, 0x8765432187654321);
  expectBits(value, {0xC123, 0x8765432187654321});
  EXPECT_TRUE(value.isNegative());
  EXPECT_FALSE(value.isZero());
  EXPECT_TRUE(Extended::fromBits(0x8000, 0).isZero());
  EXPECT_TRUE(Extended::fromBits(0x8000, 0).isNegative());
  // With the exponent field all ones, the leading bit alone means infinity; a further significand
  // bit makes it a NaN.
  EXPECT_TRUE(Extended::fromBits(0x7FFF, 0x8000000000000000).isInfinite());
  EXPECT_TRUE(Extended::fromBits(0x7FFF, 0xC000000000000000).isNaN());
}

TEST_F(ExtendedTest, OperationsRoundToSixtyFourBitsTiesToEven) {
  const Extended one = Extended(1);
  // The last place of 1 is worth 2^-63, so this significand ends in an odd 1 and a tie above it
  // must round up.
  const Extended oneAndUlp = one + powerOfTwo(-63);  // exact
  // The square is 2^64 + 2^33 + 1, which needs 65 bits; the lost 1 is half of the last place,
  // worth 2. With 2^32 + 3 the product ends in 3, halfway between 2 and 4, and the even
  // significand is the upper one.
  const Extended twoToThe32AndOne = Extended(4294967297.0);
  const Extended twoToThe32AndThree = Extended(4294967299.0);
  struct Case {
    const char* what;
    Extended result;
    Bits expected;
  };
  // Just below 1 the spacing halves to 2^-64. That makes 1 - 2^-64 exact, while 1 - 2^-65 ties
  // between an all-ones significand, which is odd, and 1.
  const Case cases[] = {
      {"1 + 2^-64, a tie, stays at even 1",
       opaque(one) + opaque(powerOfTwo(-64)),
       {0x3FFF, 0x8000000000000000}},
      {"(1 + 2^-63) + 2^-64, a tie, goes up to even",
       opaque(oneAndUlp) + opaque(powerOfTwo(-64)),
       {0x3FFF, 0x8000000000000002}},
      {"1 + 3 * 2^-65 rounds up",
       opaque(one) + opaque(Extended(std::ldexp(3.0, -65))),
       {0x3FFF, 0x8000000000000001}},
      {"1 - 2^-65, a tie, goes up to 1",
       opaque(one) - opaque(powerOfTwo(-65)),
       {0x3FFF, 0x8000000000000000}},
      {"1 - 2^-64 is exact", opaque(one) - opaque(powerOfTwo(-64)), {0x3FFE, 0xFFFFFFFFFFFFFFFF}},
      {"(2^32 + 1)^2, a tie, stays at even",
       opaque(twoToThe32AndOne) * opaque(twoToThe32AndOne),
       {0x403F, 0x8000000100000000}},
      {"(2^32 + 1)(2^32 + 3), a tie, goes up to even",
       opaque(twoToThe32AndOne) * opaque(twoToThe32AndThree),
       {0x403F, 0x8000000200000002}},
      {"1 / 3", opaque(one) / opaque(Extended(3)), {0x3FFD, 0xAAAAAAAAAAAAAAAB}},
      {"-2 / 3", opaque(Extended(-2)) / opaque(Extended(3)), {0xBFFE, 0xAAAAAAAAAAAAAAAB}},
      {"1.8f * 100 + 32 is exact",
       opaque(ext(singleFromBits(0x3FE66666))) * Extended(100) + Extended(32),
       {0x4006, 0xD3FFFFB000000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectBits(c.result, c.expected);
  }
}

TEST_F(ExtendedTest, DivisionByZeroRaisesElevenAndZeroByZeroSix) {
  const Extended zero = Extended(0);
  // The negation has to apply to the Extended: the integer -0 is plain 0 and would lose the sign.
  const Extended negativeZero = -Extended(0);
  struct Case {
    Extended dividend;
    Extended divisor;
    int error;
  };
  // Only whether the dividend is zero selects the error; neither sign matters. Even 2^-149 counts
  // as nonzero.
  const Case cases[] = {
      {Extended(1), zero, ErrorNumber::divisionByZero},
      {Extended(-1), zero, ErrorNumber::divisionByZero},
      {Extended(1), negativeZero, ErrorNumber::divisionByZero},
      {ext(singleFromBits(0x00000001)), zero, ErrorNumber::divisionByZero},
      {zero, zero, ErrorNumber::overflow},
      {zero, negativeZero, ErrorNumber::overflow},
      {negativeZero, zero, ErrorNumber::overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << toLongDouble(c.dividend) << " / " << toLongDouble(c.divisor));
    try {
      (void)(opaque(c.dividend) / opaque(c.divisor));
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no error raised";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), c.error);
    }
  }
}

TEST_F(ExtendedTest, DivisionErrorCarriesThePlaceOfTheDivision) {
  // Declared outside the try block so that the handler can read it. It is filled before the
  // division throws, and both statements must share one line because a place depends on the line
  // number.
  ErrorPlace expected;
  try {
    // clang-format off
    expected = placeOf(std::source_location::current()); (void)(opaque(Extended(1)) / Extended(0));
    // clang-format on
    FAIL() << "no error raised";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.place(), expected);
  }
}

}  // namespace
}  // namespace keldrane
