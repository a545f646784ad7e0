/*
 * Checks the arithmetic that computes in Extended, with a 64-bit significand, and rounds to Single
 * when a value is stored. The tests take the settings first, then the store, the power, the
 * formulas built from both, the conversion to 16-bit integers and the comparison. Singles are
 * mostly compared by their bits, and failures by the number of the RunTimeError raised. The
 * settings are applied around each test, because the results depend on the processor's rounding
 * state. Random tests use fixed seeds and judge the results against products known to be exact or
 * against the C library.
 */
#include "runtime/arithmetic.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <type_traits>

#include "extended_values.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

using fixtures::opaque;
using fixtures::powerOfTwo;
using fixtures::toLongDouble;

// The error number that running the call raises, or none.
template <typename Call>
std::optional<int> errorOf(Call call) {
  // Only a RunTimeError becomes a number; another exception passes through and fails the test that
  // made the call.
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.number();
  }
  return std::nullopt;
}

// Rounding direction and precision are state of the running thread, and one test disturbs them on
// purpose, so they are set both before and after each test.
class ArithmeticTest : public ::testing::Test {
 protected:
  void SetUp() override { applyArithmeticSettings(); }
  void TearDown() override { applyArithmeticSettings(); }
};

// ---------------------------------------------------------------- settings

TEST_F(ArithmeticTest, SettingsRestoreFullPrecisionAndNearestRounding) {
  const Extended one = Extended(1);
  const Extended ulp = powerOfTwo(-63);
  // The significand of 1 is 0x8000000000000000, whose last bit is worth 2^-63. The exact sum
  // therefore differs from 1 in that bit alone and needs all 64 bits.
  const Extended exactSum = Extended::fromBits(0x3FFF, 0x8000000000000001);

  // Upward rounding, and on the x87 53-bit precision, as a library might leave them.
  std::fesetround(FE_UPWARD);
#if KELDRANE_HAS_HARDWARE_EXTENDED
  // Loading this word replaces the x87's rounding direction as well: its precision bits select 53
  // bits and its rounding bits select nearest. There 1 + 2^-63 falls back to 1, which is how the
  // lost bit shows.
  const std::uint16_t doublePrecisionControlWord = 0x027F;
  __asm__ volatile("fldcw %0" : : "m"(doublePrecisionControlWord) : "memory");
  ASSERT_FALSE(arithmeticSettingsInPlace());
#endif
  if constexpr (std::is_same_v<Extended, SoftExtended>) {
    // The software type has its rounding built in: the registers do not reach it.
    EXPECT_EQ(opaque(one) + opaque(ulp), exactSum);
  } else {
    ASSERT_NE(opaque(one) + opaque(ulp), exactSum) << "the disturbed settings should lose the bit";
  }

  applyArithmeticSettings();
#if !KELDRANE_HAS_HARDWARE_EXTENDED
  std::fesetround(FE_TONEAREST);  // the settings own no rounding state on this CPU
#endif
  EXPECT_TRUE(arithmeticSettingsInPlace());
  EXPECT_EQ(opaque(one) + opaque(ulp), exactSum);
  // 2^-64 is half of the last bit, so rounding to nearest goes back to the even 1, while a
  // leftover upward rounding would give 1 + 2^-63.
  EXPECT_EQ(opaque(one) + opaque(powerOfTwo(-64)), one);  // a tie, to even
  // The same question for the store: 1 + 2^-24 lies halfway between 0x3F800000 and 0x3F800001, and
  // upward rounding would give the second.
  EXPECT_EQ(bitsOfSingle(storeSingle(opaque(one) + opaque(powerOfTwo(-24)))), 0x3F800000u);
}

// ---------------------------------------------------------------- storeSingle

TEST_F(ArithmeticTest, StoreSingleRoundsOnceTiesToEven) {
  struct Case {
    const char* what;
    Extended value;
    // The bits rather than the value, because a negative zero, 0x80000000, compares equal to a
    // positive one.
    std::uint32_t expected;
  };
  const Extended one = Extended(1);
  // The cases near a tie catch a store that rounds twice. Passing through binary64, 1 + 2^-24 +
  // 2^-63 would lose its last term, become a tie and end at 0x3F800000 instead of 0x3F800001.
  // Below 2^-126 the Singles are whole multiples of 2^-149 and the pattern is that multiple:
  // 2^-150 is 0.5 and goes to the even 0, 3 * 2^-150 is 1.5 and goes to 2.
  const Case cases[] = {
      {"1", one, 0x3F800000},
      {"-1.5", Extended(-1.5), 0xBFC00000},
      {"1 + 2^-24, a tie, to even below", one + powerOfTwo(-24), 0x3F800000},
      {"1 + 3 * 2^-24, a tie, to even above", one + Extended(std::ldexp(3.0, -24)), 0x3F800002},
      {"1 + 2^-24 + 2^-63, just above the tie", one + powerOfTwo(-24) + powerOfTwo(-63),
       0x3F800001},
      {"1 + 2^-24 - 2^-64, just below the tie", one + powerOfTwo(-24) - powerOfTwo(-63),
       0x3F800000},
      {"-(1 + 3 * 2^-24)", -(one + Extended(std::ldexp(3.0, -24))), 0xBF800002},
      {"0.1 as binary64 rounds to 0.1f", Extended(0.1), 0x3DCCCCCD},
      {"largest finite", Extended(3.4028234663852886e38), 0x7F7FFFFF},
      {"just below the overflow tie",
       Extended(std::ldexp(1.0, 128)) - powerOfTwo(103) - powerOfTwo(64), 0x7F7FFFFF},
      {"smallest normal", powerOfTwo(-126), 0x00800000},
      {"just below the smallest normal rounds up to it", powerOfTwo(-126) - powerOfTwo(-160),
       0x00800000},
      {"1E-40, the nearest subnormal", Extended::fromBits(0x3F7A, 0x8B61313BBABCE2C6), 0x000116C2},
      {"2^-149, the smallest subnormal", powerOfTwo(-149), 0x00000001},
      {"2^-150, a tie, to even zero", powerOfTwo(-150), 0x00000000},
      {"3 * 2^-150, a tie, to even 2^-148", Extended(std::ldexp(3.0, -150)), 0x00000002},
      {"2^-150 + 2^-200, above the tie", powerOfTwo(-150) + powerOfTwo(-200), 0x00000001},
      {"1E-50 becomes zero", Extended::fromBits(0x3F58, 0xEF73D256A5C0F77D), 0x00000000},
      {"-1E-50 becomes negative zero", Extended::fromBits(0xBF58, 0xEF73D256A5C0F77D), 0x80000000},
      {"2^-16400, far below, becomes zero", powerOfTwo(-16400), 0x00000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bitsOfSingle(storeSingle(opaque(c.value))), c.expected)
        << std::hex << bitsOfSingle(storeSingle(opaque(c.value)));
  }
}

TEST_F(ArithmeticTest, StoreSingleBeyondTheRangeRaisesOverflowAtTheCallersPlace) {
  // The largest Single is 2^128 - 2^104, so the limit for an error is 2^128 - 2^103, the halfway
  // point to 2^128. The value at that point already raises; the one 2^64 below it, in the test
  // above, is still stored. An infinity and a NaN raise the same number.
  const Extended beyond[] = {
      Extended(std::ldexp(1.0, 128)) - powerOfTwo(103),  // the tie above the largest: to even 2^128
      powerOfTwo(128),
      Extended(1e39),
      Extended(-1e39),
      powerOfTwo(200),
      powerOfTwo(16383),
      Extended::fromBits(0x7FFF, 0x8000000000000000),  // an infinity
      Extended::fromBits(0x7FFF, 0xC000000000000000),  // a NaN
  };
  for (const Extended& value : beyond) {
    SCOPED_TRACE(toLongDouble(value));
    ErrorPlace expected;
    // The expected place and the call have to stand on one source line, since both take their
    // place from where they are written. A formatter that split them would give them different
    // lines, hence the switched-off formatting.
    try {
      // clang-format off
      expected = placeOf(std::source_location::current()); storeSingle(opaque(value));
      // clang-format on
      ADD_FAILURE() << "no error raised";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), ErrorNumber::overflow);
      EXPECT_EQ(error.place(), expected);
    }
  }
}

// ---------------------------------------------------------------- powerOf

struct PowerCase {
  const char* what;
  Extended base;
  Extended exponent;
  std::optional<Extended> expected;  // exact result
  // Each case sets either a result or an error. Without an error here the call must not raise at
  // all.
  std::optional<int> error;
};

TEST_F(ArithmeticTest, PowerOfEdgeCases) {
  // A zero base gives 1 for exponent 0, 0 for a positive exponent and an error for a negative one.
  // A negative base needs a whole exponent, and its last bit decides the sign: 2^64 - 1 fills all
  // 64 bits and is odd, so -1 stays -1. For a negative base 2^63 still counts as whole and
  // overflows, while 2^64 is refused as an illegal call. Results too large raise overflow, but
  // results too small become zero quietly: 2^-16383 is still a subnormal, 2^-16384 is 0.
  const PowerCase cases[] = {
      {"(0, 0)", Extended(0), Extended(0), Extended(1), {}},
      {"(0, 2)", Extended(0), Extended(2), Extended(0), {}},
      {"(-0, 2)", -Extended(0), Extended(2), Extended(0), {}},
      {"(0, -1)", Extended(0), Extended(-1), {}, ErrorNumber::illegalFunctionCall},
      {"(0, -0.5)", Extended(0), Extended(-0.5), {}, ErrorNumber::illegalFunctionCall},
      {"(-2, 3)", Extended(-2), Extended(3), Extended(-8), {}},
      {"(-2, 2)", Extended(-2), Extended(2), Extended(4), {}},
      {"(-2, 0)", Extended(-2), Extended(0), Extended(1), {}},
      {"(-2, -1)", Extended(-2), Extended(-1), Extended(-0.5), {}},
      {"(-2, -2)", Extended(-2), Extended(-2), Extended(0.25), {}},
      {"(-2, 0.5)", Extended(-2), Extended(0.5), {}, ErrorNumber::illegalFunctionCall},
      {"(-2, 2.5)", Extended(-2), Extended(2.5), {}, ErrorNumber::illegalFunctionCall},
      {"(-2, 2^64)", Extended(-2), powerOfTwo(64), {}, ErrorNumber::illegalFunctionCall},
      {"(-2, 2^63): whole but far too large",
       Extended(-2),
       powerOfTwo(63),
       {},
       ErrorNumber::overflow},
      {"(-1, 2^64 - 1): odd", Extended(-1), powerOfTwo(64) - Extended(1), Extended(-1), {}},
      {"(2, 20000)", Extended(2), Extended(20000), {}, ErrorNumber::overflow},
      {"(2, 16384)", Extended(2), Extended(16384), {}, ErrorNumber::overflow},
      {"(2, 16383)", Extended(2), Extended(16383), powerOfTwo(16383), {}},
      {"(2, -20000)", Extended(2), Extended(-20000), Extended(0), {}},
      {"(2, -16384)", Extended(2), Extended(-16384), Extended(0), {}},
      {"(2, -16383): subnormal", Extended(2), Extended(-16383), powerOfTwo(-16383), {}},
      {"(2, 200)", Extended(2), Extended(200), powerOfTwo(200), {}},
      {"(2, -3)", Extended(2), Extended(-3), Extended(0.125), {}},
      {"(4, 2)", Extended(4), Extended(2), Extended(16), {}},
      {"(4, 0.5)", Extended(4), Extended(0.5), Extended(2), {}},
      {"(1, 1E30)", Extended(1), Extended(1e30), Extended(1), {}},
      {"(3, 0)", Extended(3), Extended(0), Extended(1), {}},
      {"(3, 2^-16400): t far too small to be normal",
       Extended(3),
       powerOfTwo(-16400),
       Extended(1),
       {}},
      {"(1E+4000, 5): t beyond the range",
       Extended::fromBits(0x73E6, 0xD1BA8323FE558C61),
       Extended(5),
       {},
       ErrorNumber::overflow},
      {"(NaN, 2)",
       Extended::fromBits(0x7FFF, 0xC000000000000000),
       Extended(2),
       {},
       ErrorNumber::overflow},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Extended> result;
    const std::optional<int> error =
        errorOf([&] { result = powerOf(opaque(c.base), opaque(c.exponent)); });
    EXPECT_EQ(error, c.error);
    if (c.expected) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(toLongDouble(*result), toLongDouble(*c.expected));
      // The comparison of values takes -0 and 0 as equal, so the sign is checked apart; (-0, 2)
      // must give a positive zero.
      EXPECT_EQ(result->isNegative(), c.expected->isNegative());
    }
  }
}

// Extended reaches beyond 2^16383 and Single ends below 2^128, so 2^200 is a good intermediate
// result. The error belongs to the store, and a formula may bring such a value back into range
// first.
TEST_F(ArithmeticTest, PowerOfTwoHundredFaultsOnlyOnItsStore) {
  const Extended power = powerOf(Extended(2), Extended(200));
  EXPECT_EQ(power, powerOfTwo(200));
  EXPECT_EQ(errorOf([&] { storeSingle(power); }), ErrorNumber::overflow);
}

TEST_F(ArithmeticTest, SquaresOfTheVoltageCases) {
  // The power may be a few units off in its 64-bit significand; rounding to 24 bits removes that,
  // so small whole squares come out exact.
  EXPECT_EQ(bitsOfSingle(storeSingle(powerOf(ext(3.0f), ext(2.0f)))), bitsOfSingle(9.0f));
  EXPECT_EQ(bitsOfSingle(storeSingle(powerOf(ext(4.0f), ext(2.0f)))), bitsOfSingle(16.0f));
  EXPECT_EQ(bitsOfSingle(storeSingle(powerOf(ext(10.0f), ext(2.0f)))), bitsOfSingle(100.0f));

  // 1E+19 squared is about 1E+38: within range, and correctly rounded.
  const Single big = singleFromBits(0x5F0AC723);  // 1E+19
  // Two 24-bit significands multiply to at most 48 bits, which fit in the 53 of binary64. The
  // product is exact, and the cast to float below is its only rounding.
  const double exactSquare = static_cast<double>(big) * static_cast<double>(big);
  EXPECT_EQ(bitsOfSingle(storeSingle(powerOf(ext(big), ext(2.0f)))),
            bitsOfSingle(static_cast<float>(exactSquare)));

  // 1E+20 squared is about 1E+40: fine in Extended, an overflow on its store.
  const Extended tooBig = powerOf(ext(1e20f), ext(2.0f));
  // The Single nearest to 1E+20 is not exactly 1E+20, so the bound leaves a thousandth of room.
  EXPECT_GT(toLongDouble(tooBig), 1e40L * 0.999L);
  EXPECT_EQ(errorOf([&] { storeSingle(tooBig); }), ErrorNumber::overflow);
}

// Relative distance of a from b, in units of 2^-63 (one unit in the last
// place of Extended near the bottom of a binade).
long double relativeErrorInUlps(long double a, long double b) {
  // For b = 1 and a = 1 + 2^-63 this gives 1. Just below 2 the same last bit counts only about a
  // half, as the distance is relative. b must not be zero.
  return std::fabs(a - b) / std::fabs(b) * std::ldexp(1.0L, 63);
}

TEST_F(ArithmeticTest, PowerOfIsCloseToTheExactSquare) {
  std::mt19937 random(20261221);
  // From the smallest normal to the largest finite Single, all positive, so no square is zero and
  // the division by it is defined. Drawing patterns rather than values spreads the cases over all
  // these exponents.
  std::uniform_int_distribution<std::uint32_t> bits(0x00800000, 0x7F7FFFFF);
  long double worst = 0;
  for (int i = 0; i < 100000; ++i) {
    const Single x = singleFromBits(bits(random));
    const long double exact = static_cast<long double>(x) * static_cast<long double>(x);  // 48 bits
    worst = std::max(worst, relativeErrorInUlps(toLongDouble(powerOf(ext(x), ext(2.0f))), exact));
  }
  // t = 2 log2 x is as large as 256, so its own rounding alone is worth some
  // 45 units; a step done in binary64 would cost thousands.
  EXPECT_LT(worst, 128.0L);
}

TEST_F(ArithmeticTest, PowerOfFractionalExponentsIsCloseToTheLibrary) {
  // Some C libraries (the browser build's) compute the long double power in
  // binary64, thousands of units of Extended away: no judge of this one. Its
  // 2^1.5 is set against 2 sqrt(2), which sqrt rounds correctly.
  volatile long double two = 2.0L;  // computed at run time, by the library
  const long double exact = 2.0L * std::sqrt(two);
  // The bar is 2^-58 of the value, or 32 units of 2^-63. A rounding to binary64 can be wrong by up
  // to 2^-53, about 1000 units, which would swamp the limit of 128 checked below.
  if (std::fabs(std::pow(two, 1.5L) - exact) > std::ldexp(exact, -58)) {
    GTEST_SKIP() << "this C library's long double power has the precision of a double";
  }
  std::mt19937 random(7);
  // log2 of a base stays within about 20 either way, and the exponent within 10, so the results
  // lie between roughly 2^-200 and 2^200, far inside the range of Extended.
  std::uniform_real_distribution<double> bases(1e-6, 1e6);
  std::uniform_real_distribution<double> exponents(-10, 10);
  long double worst = 0;
  for (int i = 0; i < 20000; ++i) {
    // Drawn as binary64 and widened without loss on both sides, so the library and powerOf start
    // from the same operands.
    const double x = bases(random);
    const double y = exponents(random);
    const long double reference =
        std::pow(static_cast<long double>(x), static_cast<long double>(y));
    worst = std::max(
        worst, relativeErrorInUlps(toLongDouble(powerOf(Extended(x), Extended(y))), reference));
  }
  EXPECT_LT(worst, 128.0L);  // |t| reaches 200 here too
}

// The stored square is the correctly rounded x * x, except where the exact
// square lies halfway between two Singles and either neighbour may come out.
TEST_F(ArithmeticTest, StoredSquareIsTheCorrectlyRoundedProduct) {
  std::mt19937 random(1332);
  // Covers subnormals, normals and both signs up to the largest finite magnitude. The positive
  // infinity and NaNs lie inside this range too, which is why they are skipped in the loop.
  std::uniform_int_distribution<std::uint32_t> bits(0x00000001, 0xFF7FFFFF);
  int compared = 0;
  int halfway = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t pattern = bits(random);
    if ((pattern & 0x7F800000) == 0x7F800000) continue;  // infinities and NaNs
    const Single x = singleFromBits(pattern);
    const double exact = static_cast<double>(x) * static_cast<double>(x);  // exact in binary64
    const float rounded = static_cast<float>(exact);
    std::optional<Single> stored;
    const std::optional<int> error =
        errorOf([&] { stored = storeSingle(powerOf(ext(x), ext(2.0f))); });
    // The cast becomes infinite from 2^128 - 2^103 on, the same limit at which the store has to
    // raise its error.
    if (std::isinf(rounded)) {
      EXPECT_EQ(error, ErrorNumber::overflow) << std::hex << pattern;
      continue;
    }
    ASSERT_FALSE(error.has_value()) << std::hex << pattern;
    // The Single on the other side of the exact square. For 4097 the cast gives 16785408 and the
    // exact square is 16785409, so the other is 16785410. Both are 1 away, and the smallest error
    // in the power decides between them.
    const float other = std::nextafter(rounded, exact > rounded ? INFINITY : -INFINITY);
    if (exact != rounded && std::fabs(exact - rounded) == std::fabs(exact - other)) {
      ++halfway;
      continue;
    }
    ++compared;
    EXPECT_EQ(bitsOfSingle(*stored), bitsOfSingle(rounded)) << std::hex << pattern;
  }
  // Guards against a test that passes because it skipped nearly everything: over half of the draws
  // must be compared, and ties must stay rare.
  EXPECT_GT(compared, 100000);
  EXPECT_LT(halfway, 100);
}

// Between 2^24 and 2^25 the Singles are 2 apart, so an odd whole number there is a tie.
TEST_F(ArithmeticTest, HalfwaySquareGivesOneOfItsNeighbours) {
  // 4097^2 = 16785409 lies halfway between the Singles 16785408 and 16785410.
  const Single stored = storeSingle(powerOf(ext(4097.0f), ext(2.0f)));
  EXPECT_TRUE(stored == 16785408.0f || stored == 16785410.0f) << stored;
}

// ---------------------------------------------------------------- the screens' formulas

TEST_F(ArithmeticTest, EnergyFormulaRoundsAtEachOfItsThreeStores) {
  // The inputs are given as bits too, since 0.1 and 0.05 have no exact Single and the result
  // depends on which neighbour is used.
  struct Case {
    std::uint32_t voltage;
    std::uint32_t capacitance;
    std::uint32_t expectedEnergy;
  };
  // Expected bits from an exact rational model: each operation rounded to
  // 64 bits, each store to 24 bits, ties to even.
  const Case cases[] = {
      {0x447A0000, 0x3F800000, 0x3F000000},  // 1000 V, 1: 0.5
      {0x43960000, 0x3DCCCCCD, 0x3B9374BD},  // 300 V, 0.1: 0.0045000002...
      {0x466A6000, 0x3D4CCCCD, 0x40B40000},  // 15000 V, 0.05: 5.625
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.voltage << " " << c.capacitance);
    const Single voltage = singleFromBits(c.voltage);
    const Single capacitance = singleFromBits(c.capacitance);
    // Traced for 15000 V and 0.05: the square is stored as 225000000, the product divided by a
    // million as 11.25, and the half as 5.625.
    Single energy = storeSingle(powerOf(ext(voltage), ext(2.0f)));
    // The product and the quotient are both kept in Extended, and only the quotient is stored. A
    // store in between would add a rounding and could change the last bit.
    energy = storeSingle(ext(energy) * ext(capacitance) / ext(1000000.0));
    energy = storeSingle(ext(energy) / ext(2.0f));
    EXPECT_EQ(bitsOfSingle(energy), c.expectedEnergy) << std::hex << bitsOfSingle(energy);
  }
}

TEST_F(ArithmeticTest, FahrenheitOfBoilingWaterIsExactly212) {
  const Single celsius = 100.0f;
  const Single factor = singleFromBits(0x3FE66666);  // 1.79999995...
  // The factor is a little below 1.8, so the sum is about 211.9999952. Singles near 212 are 2^-16
  // apart, about 0.0000153, and the gap of 0.0000048 is less than half of that, so the store
  // rounds up to 212.
  const Extended unrounded = ext(celsius) * ext(factor) + ext(32.0f);
  EXPECT_LT(toLongDouble(unrounded), 212.0L);
  EXPECT_EQ(bitsOfSingle(storeSingle(unrounded)), bitsOfSingle(212.0f));
}

// ---------------------------------------------------------------- toInteger16

TEST_F(ArithmeticTest, ToInteger16RoundsHalfToEvenWithinRange) {
  struct Case {
    Extended value;
    std::optional<int> expected;  // none: error 6
  };
  // The range is checked on the rounded value: 32767.5 goes to the even 32768 and fails, while
  // -32768.5 goes to the even -32768 and fits. The terms of 2^-58 show that no bits are dropped
  // before rounding: in binary64 22.5 + 2^-58 would be 22.5 again, a tie that gives 22 instead of
  // 23.
  const Case cases[] = {
      {Extended(23.5), 24},
      {Extended(22.5), 22},
      {Extended(-0.5), 0},
      {Extended(0.5), 0},
      {Extended(1.5), 2},
      {Extended(-1.5), -2},
      {Extended(-2.5), -2},
      {Extended(0.5) - powerOfTwo(-65), 0},
      {Extended(23.5) + powerOfTwo(-58), 24},
      {Extended(22.5) + powerOfTwo(-58), 23},
      {Extended(22.5) - powerOfTwo(-58), 22},
      {Extended(23), 23},
      {Extended(0), 0},
      {Extended(32767), 32767},
      {Extended(32767.4), 32767},
      {Extended(32767.5), std::nullopt},
      {Extended(-32768), -32768},
      {Extended(-32768.5), -32768},
      {Extended(-32768.6), std::nullopt},
      {Extended(40000), std::nullopt},
      {Extended(-40000), std::nullopt},
      {Extended(1e30), std::nullopt},
      {Extended::fromBits(0x7FFF, 0xC000000000000000), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toLongDouble(c.value));
    std::optional<int> result;
    const std::optional<int> error = errorOf([&] { result = toInteger16(opaque(c.value)); });
    if (c.expected) {
      EXPECT_FALSE(error.has_value());
      EXPECT_EQ(result, c.expected);
    } else {
      // Values outside the range and a NaN raise the same number.
      EXPECT_EQ(error, ErrorNumber::overflow);
    }
  }
}

// ---------------------------------------------------------------- compareValues

TEST_F(ArithmeticTest, CompareValuesIsExact) {
  struct Case {
    Extended a;
    Extended b;
    std::strong_ordering expected;
  };
  const Single tenth = singleFromBits(0x3DCCCCCD);
  // There is no tolerance. A Single and the binary64 of the same decimal differ: 0.1f is about
  // 0.1000000015 and lies above 0.1, 273.15f is about 273.149994 and lies below 273.15. Only the
  // two zeros are equal with different bits.
  const Case cases[] = {
      {Extended(1), Extended(2), std::strong_ordering::less},
      {Extended(2), Extended(1), std::strong_ordering::greater},
      {Extended(0), -Extended(0), std::strong_ordering::equal},
      {ext(tenth), ext(tenth), std::strong_ordering::equal},
      {ext(tenth), Extended(0.1), std::strong_ordering::greater},  // 0.1f is the larger
      {Extended(1) + powerOfTwo(-63), Extended(1), std::strong_ordering::greater},
      {ext(singleFromBits(0x00000001)), Extended(0), std::strong_ordering::greater},
      {ext(singleFromBits(0x80000001)), Extended(0), std::strong_ordering::less},
      {ext(273.15f), Extended(273.15), std::strong_ordering::less},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << toLongDouble(c.a) << " vs " << toLongDouble(c.b));
    EXPECT_EQ(compareValues(opaque(c.a), opaque(c.b)), c.expected);
  }
}

TEST_F(ArithmeticTest, EqualSinglesCompareEqualWhateverProducedThem) {
  // The stores are what makes these equal. The quotient 1/10 keeps 64 bits in Extended and would
  // differ from 0.1f; stored, it is 0x3DCCCCCD. Doubling 0.05f and halving 0.2f change only the
  // exponent and reach the same bits.
  const Single byDivision = storeSingle(Extended(1) / Extended(10));
  const Single bySum = storeSingle(ext(0.05f) + ext(0.05f));
  const Single byProduct = storeSingle(ext(0.2f) * ext(0.5f));
  ASSERT_EQ(bitsOfSingle(byDivision), 0x3DCCCCCDu);
  EXPECT_EQ(compareValues(ext(byDivision), ext(bySum)), std::strong_ordering::equal);
  EXPECT_EQ(compareValues(ext(byProduct), ext(0.1f)), std::strong_ordering::equal);
}

TEST_F(ArithmeticTest, CompareValuesWithNaNIsAnInvalidOperation) {
  // A NaN has no place in a strong ordering, so there is no result to return; the error comes
  // whichever side it is on.
  const Extended nan = Extended::fromBits(0x7FFF, 0xC000000000000000);
  EXPECT_EQ(errorOf([&] { compareValues(nan, Extended(1)); }), ErrorNumber::overflow);
  EXPECT_EQ(errorOf([&] { compareValues(Extended(1), nan); }), ErrorNumber::overflow);
}

}  // namespace
}  // namespace keldrane
