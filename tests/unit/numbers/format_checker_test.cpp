// An independent, exact model of the number display, built on GNU MPFR.
//
// A 64-bit MPFR number rounded to nearest behaves exactly like an Extended as
// long as values stay far inside the Extended range, which every value here
// does. The model has its own power table (computed by MPFR, not read from the
// implementation), its own exponent estimate, and it makes the digits with
// exact big-integer arithmetic and then rounds and lays them out as a string,
// step by step, in the order the display rules are stated. It is compared with
// formatNumber over many Singles chosen where mistakes would show.

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../../checkers/format_model.h"
#include "numbers/number_format.h"
#include "numbers/power_of_ten.h"

namespace {

using namespace keldrane::checkers;

// value = value x 10^power, rounded once to the value's own precision.
void multiplyByPowerOfTen(Real& value, int power) {
  Real ten(kExactPrecision);
  mpfr_set_ui(ten.get(), 10, MPFR_RNDN);
  mpfr_pow_si(ten.get(), ten.get(), power, MPFR_RNDN);
  mpfr_mul(value.get(), value.get(), ten.get(), MPFR_RNDN);
}

// An Extended's exact value, read from its bits: the same on every CPU.
void setExtended(Real& real, keldrane::Extended value) {
  const int exponent = std::max(value.signAndExponent() & 0x7FFF, 1) - 16383 - 63;
  mpfr_set_uj_2exp(real.get(), value.significand(), exponent, MPFR_RNDN);
  if (value.isNegative()) mpfr_neg(real.get(), real.get(), MPFR_RNDN);
}

// The inputs: every exponent, the subnormals, the Singles around each power of
// ten and around the points where the seventh digit's rounding turns.
std::vector<std::uint32_t> chosenSingles() {
  std::mt19937_64 random(0x4B454C44);  // fixed seed: failures reproduce
  std::vector<std::uint32_t> singles;
  auto addAround = [&](std::uint32_t centre, std::uint32_t reach) {
    if (centre >= 0x7F800000U) return;  // only finite magnitudes
    for (std::uint32_t delta = 0; delta <= reach; ++delta) {
      if (centre >= delta) singles.push_back(centre - delta);
      if (delta != 0 && centre + delta < 0x7F800000U) singles.push_back(centre + delta);
    }
  };
  std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFF);
  for (std::uint32_t exponent = 0; exponent <= 254; ++exponent) {
    for (int i = 0; i < 256; ++i) singles.push_back(exponent << 23 | fraction(random));
    addAround(exponent << 23, 4);  // the powers of two
  }
  addAround(0, 2000);  // the smallest subnormals
  addAround(0x7F7FFFFF, 200);
  Real decimal(kExactPrecision);
  for (int power = -46; power <= 38; ++power) {
    mpfr_set_si(decimal.get(), 1, MPFR_RNDN);
    multiplyByPowerOfTen(decimal, power);
    addAround(std::bit_cast<std::uint32_t>(mpfr_get_flt(decimal.get(), MPFR_RNDN)), 300);
  }
  // Midpoints D.5 x 10^q of seven-digit strings, and the strings' ends 9999999.5.
  std::uniform_int_distribution<long> sevenDigits(1000000, 9999999);
  std::uniform_int_distribution<int> place(-52, 32);
  for (int i = 0; i < 8000; ++i) {
    const long digits = i % 8 == 0 ? 9999999 : sevenDigits(random);
    const std::string text = std::to_string(digits) + "5e" + std::to_string(place(random));
    mpfr_set_str(decimal.get(), text.c_str(), 10, MPFR_RNDN);
    const float nearest = mpfr_get_flt(decimal.get(), MPFR_RNDN);
    const auto bits = std::bit_cast<std::uint32_t>(nearest);
    addAround(bits, 3);
  }
  return singles;
}

TEST(FormatChecker, PowerTableMatchesTheModelsNearestPowers) {
  for (int negative = 0; negative < 2; ++negative) {
    int power = 1;
    for (int g = 0; g < 3; ++g, power *= 8) {
      for (int k = 1; k <= 7; ++k) {
        const int exponent = negative != 0 ? -k * power : k * power;
        Real converted;
        setExtended(converted, keldrane::powerOfTenScale(keldrane::Extended(1), exponent));
        EXPECT_EQ(mpfr_cmp(converted.get(), modelPowers().at(negative != 0, g, k)), 0)
            << "10^" << exponent;
      }
    }
  }
}

TEST(FormatChecker, ScalingMatchesTheModelForEveryExponentUsed) {
  const float samples[] = {1.0f, 3.0f, 1.4e-45f, 0.7f, 3.4e38f, 12345.678f};
  for (const float sample : samples) {
    for (int exponent = -360; exponent <= 360; ++exponent) {
      const keldrane::Extended actual =
          keldrane::powerOfTenScale(keldrane::Extended(sample), exponent);
      Real expected;
      mpfr_set_flt(expected.get(), sample, MPFR_RNDN);
      modelScale(expected.get(), exponent);
      Real converted;
      setExtended(converted, actual);
      EXPECT_EQ(mpfr_cmp(converted.get(), expected.get()), 0) << sample << " x 10^" << exponent;
    }
  }
}

// Compares one encoding; reports the first few differences in full.
void compareWithModel(std::uint32_t bits, long& differences) {
  const std::string expected = modelFormat(bits);
  const std::string actual = keldrane::formatNumber(std::bit_cast<float>(bits));
  if (actual != expected && ++differences <= 20) {
    ADD_FAILURE() << std::hex << "bits 0x" << bits << ": formatNumber \"" << actual
                  << "\", model \"" << expected << "\"";
  }
}

TEST(FormatChecker, FormatNumberMatchesTheModelOnChosenSingles) {
  const std::vector<std::uint32_t> singles = chosenSingles();
  ASSERT_GE(singles.size(), 100000U);
  long differences = 0;
  for (const std::uint32_t magnitude : singles) {
    compareWithModel(magnitude, differences);
    compareWithModel(magnitude | 0x80000000U, differences);
  }
  EXPECT_EQ(differences, 0) << "of " << 2 * singles.size() << " Singles";
}

// The texts of the encodings that are no number, as the display rules give
// them: the digit string after the sign position, with the point after its
// leading "1".
std::string nonFiniteText(std::uint32_t bits) {
  const std::string sign = (bits >> 31) != 0 ? "-" : " ";
  if ((bits & 0x7FFFFFU) == 0) return sign + "1.#INF";
  if (bits == 0xFFC00000U) return sign + "1.#IND";
  return sign + ((bits & 0x400000U) != 0 ? "1.#QNAN" : "1.#SNAN");
}

// Every encoding whose magnitude lies from FIRST to LAST (hexadecimal, at most
// 7FFFFFFF), with either sign, when KELDRANE_FORMAT_CHECK_RANGE=FIRST:LAST asks
// for it: finite values against the model, the others against their texts.
// scripts/check-format-exhaustive runs all 2^32 of them, split across processes.
TEST(FormatChecker, FormatNumberMatchesTheModelOnAnAskedRange) {
  const char* range = std::getenv("KELDRANE_FORMAT_CHECK_RANGE");
  if (range == nullptr) GTEST_SKIP() << "set KELDRANE_FORMAT_CHECK_RANGE=FIRST:LAST to run";
  char* colon = nullptr;
  const std::uint64_t first = std::strtoull(range, &colon, 16);
  ASSERT_EQ(*colon, ':') << range;
  const std::uint64_t last =
      std::min<std::uint64_t>(std::strtoull(colon + 1, nullptr, 16), 0x7FFFFFFF);
  long differences = 0;
  std::uint64_t checked = 0;
  for (std::uint64_t magnitude = first; magnitude <= last; ++magnitude) {
    // The model's text of the magnitude serves both signs: they differ only in
    // the sign position, which zero leaves blank.
    const auto positive = static_cast<std::uint32_t>(magnitude);
    const std::string model = positive < 0x7F800000 ? modelFormat(positive) : std::string();
    for (const std::uint32_t sign : {0U, 0x80000000U}) {
      const std::uint32_t bits = positive | sign;
      std::string expected = nonFiniteText(bits);
      if (positive < 0x7F800000) {
        expected = model;
        if (sign != 0 && positive != 0) expected[0] = '-';
      }
      const std::string actual = keldrane::formatNumber(std::bit_cast<float>(bits));
      ++checked;
      if (actual != expected && ++differences <= 20) {
        ADD_FAILURE() << std::hex << "bits 0x" << bits << ": formatNumber \"" << actual
                      << "\", expected \"" << expected << "\"";
      }
    }
  }
  std::printf("range %s: %llu encodings, %ld differences\n", range,
              static_cast<unsigned long long>(checked), differences);
  EXPECT_EQ(differences, 0) << "in " << range;
}

// The model's own rules against exact arithmetic: the offset, the ceiling and
// the exponent estimate do what the display rules say of them, over the values
// they are claimed for. The comparisons above check the code against these
// rules; these check the rules.

std::string decimalText(mpz_srcptr value) {
  char text[64];
  gmp_snprintf(text, sizeof text, "%Zd", value);
  return text;
}

// Half a unit of the sixteenth digit of a y in [0.1, 1) is 5 x 10^-17: the
// offset is below it, and the next multiple of 2^-64 is not.
TEST(FormatModelRule, TheOffsetIsTheLastMultipleOf2ToTheMinus64BelowHalfTheSixteenthDigit) {
  Integer half, below, above;        // all in units of 2^-64 x 10^-17
  mpz_ui_pow_ui(half.get(), 2, 64);  // 5 x 10^-17 = 5 x 2^64 units
  mpz_mul_ui(half.get(), half.get(), 5);
  mpz_ui_pow_ui(below.get(), 10, 17);  // offset x 2^-64 = offset x 10^17 units
  mpz_mul_ui(above.get(), below.get(), kDigitOffset + 1);
  mpz_mul_ui(below.get(), below.get(), kDigitOffset);
  EXPECT_LT(mpz_cmp(below.get(), half.get()), 0);
  EXPECT_GE(mpz_cmp(above.get(), half.get()), 0);
}

// The significands of the 64-bit values nearest a point that is no power of
// two, `reach` on each side, in units of 2^(exponent of the point - 64).
std::vector<std::uint64_t> significandsAround(mpfr_srcptr point, int reach) {
  Real scaled(kExactPrecision);
  mpfr_mul_2si(scaled.get(), point, 64 - mpfr_get_exp(point), MPFR_RNDN);
  const std::uint64_t below = mpfr_get_uj(scaled.get(), MPFR_RNDD);
  std::vector<std::uint64_t> significands;
  for (int step = -reach + 1; step <= reach; ++step) significands.push_back(below + step);
  return significands;
}

// y = significand x 2^(exponent - 64), exact in 64 bits.
void setScaled(Real& y, std::uint64_t significand, long exponent) {
  mpfr_set_uj_2exp(y.get(), significand, exponent - 64, MPFR_RNDN);
}

// floor((y + offset) x 10^16) is y x 10^16 rounded to nearest, except for a y
// less than 2^-64 above a half point, which may round down: the offset is
// below the half by less than one step of y. Checked at the Extended values
// on both sides of half points of random sixteen-digit strings, and at random
// values, in every binade of [0.1, 1).
TEST(FormatModelRule, TheOffsetRoundsEveryScaledValueAtTheSixteenthDigit) {
  std::mt19937_64 random(0x4F464653);
  std::uniform_int_distribution<std::uint64_t> sixteenDigits(1000000000000000ULL,
                                                             9999999999999999ULL);
  std::uniform_int_distribution<std::uint64_t> anySignificand(1ULL << 63, ~0ULL);
  Real half(kExactPrecision), y, exact(kExactPrecision), aboveHalf(kExactPrecision);
  Integer digits, nearest;
  long failures = 0;
  auto check = [&] {
    if (mpfr_cmp_d(y.get(), 0.1) < 0) return;
    Real ceiling;
    modelCeiling(ceiling.get());
    if (mpfr_cmp(y.get(), ceiling.get()) >= 0) return;
    modelDigitsOfScaled(digits.get(), y.get());
    mpfr_mul_ui(exact.get(), y.get(), 10000000000000000UL, MPFR_RNDN);  // exact
    // Nearest, an exact tie down: ceil(exact - 1/2).
    mpfr_sub_d(aboveHalf.get(), exact.get(), 0.5, MPFR_RNDN);
    mpfr_get_z(nearest.get(), aboveHalf.get(), MPFR_RNDU);
    if (mpz_cmp(digits.get(), nearest.get()) == 0) return;
    // The one allowed difference: one below, for a y less than 2^-64 above
    // the half point, where exact - 1/2 exceeds a whole number by less than
    // 10^16 x 2^-64.
    mpfr_frac(aboveHalf.get(), aboveHalf.get(), MPFR_RNDN);
    mpfr_div_ui(aboveHalf.get(), aboveHalf.get(), 10000000000000000UL, MPFR_RNDN);
    const bool justAbove =
        mpfr_sgn(aboveHalf.get()) > 0 && mpfr_cmp_ui_2exp(aboveHalf.get(), 1, -64) < 0;
    mpz_sub_ui(nearest.get(), nearest.get(), 1);
    if (justAbove && mpz_cmp(digits.get(), nearest.get()) == 0) return;
    if (++failures <= 10) {
      ADD_FAILURE() << "y = " << mpfr_get_d(y.get(), MPFR_RNDN) << ": digits "
                    << decimalText(digits.get());
    }
  };
  for (int i = 0; i < 20000; ++i) {
    mpfr_set_uj(half.get(), sixteenDigits(random), MPFR_RNDN);
    mpfr_add_d(half.get(), half.get(), 0.5, MPFR_RNDN);
    mpfr_div_ui(half.get(), half.get(), 10000000000000000UL, MPFR_RNDN);  // within 2^-250
    const long exponent = mpfr_get_exp(half.get());
    for (std::uint64_t significand : significandsAround(half.get(), 3)) {
      setScaled(y, significand, exponent);
      check();
    }
    for (long binade = -3; binade <= 0; ++binade) {
      setScaled(y, anySignificand(random), binade);
      check();
    }
  }
  EXPECT_EQ(failures, 0);
}

// The ceiling is where the digits would outgrow sixteen: it gives 10^16, the
// value just below it sixteen nines, and 0.1 rounded up sixteen digits again.
TEST(FormatModelRule, TheCeilingIsWhereTheDigitsOutgrowSixteen) {
  Real ceiling, y;
  Integer digits;
  modelCeiling(ceiling.get());
  modelDigitsOfScaled(digits.get(), ceiling.get());
  EXPECT_EQ(decimalText(digits.get()), std::string("10000000000000000"));
  mpfr_set(y.get(), ceiling.get(), MPFR_RNDN);
  mpfr_nextbelow(y.get());
  modelDigitsOfScaled(digits.get(), y.get());
  EXPECT_EQ(decimalText(digits.get()), std::string("9999999999999999"));
  mpfr_set_str(y.get(), "0.1", 10, MPFR_RNDU);
  modelDigitsOfScaled(digits.get(), y.get());
  EXPECT_EQ(decimalText(digits.get()), std::string("1000000000000000"));
}

// The smallest k with value < 10^k, exactly: the true decimal exponent, for
// which value = 0.d1 d2 ... x 10^k.
long trueExponent(mpfr_srcptr value) {
  Real power(kExactPrecision);
  long k = static_cast<long>(std::floor(mpfr_get_exp(value) * 0.30103)) - 2;
  for (;; ++k) {
    mpfr_set_ui(power.get(), 10, MPFR_RNDN);
    mpfr_pow_si(power.get(), power.get(), k, MPFR_RNDN);  // exact for k >= 0, else within 2^-250
    if (mpfr_cmp(value, power.get()) < 0) return k;
  }
}

// The estimate is the true exponent or one less, for every exponent and every
// top eight bits of a Single widened to Extended: checked at both ends of
// each such interval of values.
TEST(FormatModelRule, TheExponentEstimateIsTheTrueExponentOrOneLess) {
  Real low(kExactPrecision), high(kExactPrecision);
  long failures = 0;
  for (long power = -149; power <= 127; ++power) {
    const long biased = power + 16383;
    for (long t = 128; t <= 255; ++t) {
      // The values with this exponent and these top bits: [t, t + 1) x 2^(power - 7).
      mpfr_set_ui_2exp(low.get(), static_cast<unsigned long>(t), power - 7, MPFR_RNDN);
      mpfr_set_ui_2exp(high.get(), static_cast<unsigned long>(t + 1), power - 7, MPFR_RNDN);
      mpfr_nextbelow(high.get());
      const long estimate = modelExponentEstimate(biased, t);
      for (mpfr_srcptr end : {low.get(), high.get()}) {
        const long exponent = trueExponent(end);
        if ((exponent != estimate && exponent != estimate + 1) && ++failures <= 10) {
          ADD_FAILURE() << "2^" << power << " x " << t << "/128: estimate " << estimate
                        << ", true exponent " << exponent;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The model's sixteen digits are within one unit of the sixteenth digit of
// the exact value, and never begin with 0, on the chosen Singles.
TEST(FormatModelRule, TheSixteenDigitsAreTheExactValueWithinOneUnit) {
  Real x(kExactPrecision), digitsValue(kExactPrecision);
  long failures = 0;
  for (const std::uint32_t bits : chosenSingles()) {
    const float magnitude = std::bit_cast<float>(bits);
    if (magnitude == 0.0f) continue;
    long d = 0;
    const std::string digits = modelSixteenDigits(magnitude, d);
    // |digits - x * 10^(16 - d)| < 1
    mpfr_set_flt(x.get(), magnitude, MPFR_RNDN);
    multiplyByPowerOfTen(x, static_cast<int>(16 - d));
    mpfr_set_str(digitsValue.get(), digits.c_str(), 10, MPFR_RNDN);
    mpfr_sub(digitsValue.get(), digitsValue.get(), x.get(), MPFR_RNDN);
    mpfr_abs(digitsValue.get(), digitsValue.get(), MPFR_RNDN);
    const bool close = mpfr_cmp_ui(digitsValue.get(), 1) < 0;
    if ((!close || digits.size() != 16 || digits[0] == '0') && ++failures <= 10) {
      ADD_FAILURE() << std::hex << "bits 0x" << bits << std::dec << ": digits " << digits
                    << " x 10^" << d - 16;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
