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

}  // namespace
