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

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/number_format.h"
#include "runtime/power_of_ten.h"

namespace {

constexpr mpfr_prec_t kExtendedPrecision = 64;
constexpr mpfr_prec_t kExactPrecision = 256;

// An MPFR number that cleans up after itself.
class Real {
 public:
  explicit Real(mpfr_prec_t precision = kExtendedPrecision) { mpfr_init2(value_, precision); }
  ~Real() { mpfr_clear(value_); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }

 private:
  mpfr_t value_;
};

// 10^(sign * k * 8^g) rounded to 64 bits, for g = 0..2, k = 1..7.
class ModelPowers {
 public:
  ModelPowers() {
    for (int sign = 0; sign < 2; ++sign) {
      long power = 1;
      for (int g = 0; g < 3; ++g, power *= 8) {
        for (int k = 1; k <= 7; ++k) {
          Real ten;
          mpfr_set_ui(ten.get(), 10, MPFR_RNDN);
          mpfr_ptr entry = at(sign == 1, g, k);
          mpfr_init2(entry, kExtendedPrecision);
          mpfr_pow_si(entry, ten.get(), sign == 1 ? -k * power : k * power, MPFR_RNDN);
        }
      }
    }
  }
  ~ModelPowers() {
    for (auto& entry : entries_) mpfr_clear(entry);
  }
  ModelPowers(const ModelPowers&) = delete;
  ModelPowers& operator=(const ModelPowers&) = delete;

  mpfr_ptr at(bool negative, int g, int k) { return entries_[(negative ? 21 : 0) + g * 7 + k - 1]; }

 private:
  std::array<mpfr_t, 42> entries_;
};

ModelPowers& modelPowers() {
  static ModelPowers powers;
  return powers;
}

long floorDivide(long numerator, long denominator) {
  long quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

// y = y x 10^n, one rounded product per non-zero octal digit of |n|, lowest first.
void modelScale(mpfr_ptr y, long n) {
  const bool negative = n < 0;
  long magnitude = negative ? -n : n;
  for (int g = 0; magnitude != 0; ++g, magnitude /= 8) {
    const int k = static_cast<int>(magnitude % 8);
    if (k != 0) mpfr_mul(y, y, modelPowers().at(negative, g, k), MPFR_RNDN);
  }
}

// The sixteen digits and the decimal exponent d of |x| > 0.
std::string modelSixteenDigits(float magnitude, long& d) {
  Real x;
  mpfr_set_flt(x.get(), magnitude, MPFR_RNDN);  // exact
  // x = m * 2^e with 1/2 <= m < 1, so the Extended exponent field is e - 1 + 16383.
  const long biased = mpfr_get_exp(x.get()) - 1 + 16383;
  Real top;
  mpfr_mul_2si(top.get(), x.get(), 8 - mpfr_get_exp(x.get()), MPFR_RNDN);
  const long t = static_cast<long>(mpfr_get_ui(top.get(), MPFR_RNDZ));
  d = floorDivide(biased * 19728 + floorDivide(biased, 256) * 77 + t * 154 - 323162868, 65536);

  Real y;
  mpfr_set(y.get(), x.get(), MPFR_RNDN);
  modelScale(y.get(), -d);

  Real ceiling;  // 1 - 922 * 2^-64, exact in 64 bits
  mpfr_set_ui_2exp(ceiling.get(), 922, -64, MPFR_RNDN);
  mpfr_ui_sub(ceiling.get(), 1, ceiling.get(), MPFR_RNDN);
  if (mpfr_cmp(y.get(), ceiling.get()) >= 0) {
    Real tenth;
    mpfr_set_ui(tenth.get(), 1, MPFR_RNDN);
    mpfr_div_ui(tenth.get(), tenth.get(), 10, MPFR_RNDN);
    mpfr_mul(y.get(), y.get(), tenth.get(), MPFR_RNDN);
    ++d;
  }

  Real scaled(kExactPrecision);  // (y + 922 * 2^-64) * 10^16 needs about 120 bits: exact
  mpfr_set_ui_2exp(scaled.get(), 922, -64, MPFR_RNDN);
  mpfr_add(scaled.get(), scaled.get(), y.get(), MPFR_RNDN);
  mpfr_mul_ui(scaled.get(), scaled.get(), 10000000000000000UL, MPFR_RNDN);
  mpz_t whole;
  mpz_init(whole);
  mpfr_get_z(whole, scaled.get(), MPFR_RNDD);
  char text[64];
  gmp_snprintf(text, sizeof text, "%016Zd", whole);
  mpz_clear(whole);
  return text;
}

// Steps two and three on a digit string with the power of ten of its last digit.
std::string modelLayOut(std::string digits, long e) {
  if (digits.size() > 7) {
    const char eighth = digits[7];
    e += static_cast<long>(digits.size()) - 7;
    digits.resize(7);
    if (eighth >= '5') {
      // Add one to the last digit; a digit that becomes ten is dropped.
      while (!digits.empty() && digits.back() == '9') {
        digits.pop_back();
        ++e;
      }
      if (digits.empty()) {
        digits = "1";
      } else {
        ++digits.back();
      }
    }
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++e;
    }
  }
  const long n = static_cast<long>(digits.size());
  if (e >= -7 && n + e <= 7) {
    const long p = n + e;
    if (p <= 0) return "." + std::string(static_cast<std::size_t>(-p), '0') + digits;
    if (p < n)
      return digits.substr(0, static_cast<std::size_t>(p)) + "." +
             digits.substr(static_cast<std::size_t>(p));
    return digits + std::string(static_cast<std::size_t>(p - n), '0');
  }
  std::string body = digits.substr(0, 1);
  if (n > 1) body += "." + digits.substr(1);
  const long power = n + e - 1;
  const long size = power < 0 ? -power : power;
  body += power < 0 ? "E-" : "E+";
  if (size < 10) body += "0";
  return body + std::to_string(size);
}

std::string modelFormat(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFFU);
  if (magnitude == 0.0f) return " 0";
  long d = 0;
  std::string digits = modelSixteenDigits(magnitude, d);
  std::size_t kept = digits.size();
  while (kept > 1 && digits[kept - 1] == '0') --kept;
  digits.resize(kept);
  const long e = d - static_cast<long>(digits.size());
  return std::string(value < 0 ? "-" : " ") + modelLayOut(digits, e);
}

// value = value x 10^power, rounded once to the value's own precision.
void multiplyByPowerOfTen(Real& value, int power) {
  Real ten(kExactPrecision);
  mpfr_set_ui(ten.get(), 10, MPFR_RNDN);
  mpfr_pow_si(ten.get(), ten.get(), power, MPFR_RNDN);
  mpfr_mul(value.get(), value.get(), ten.get(), MPFR_RNDN);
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
        const long double actual =
            keldrane::powerOfTenScale(keldrane::Extended(1), exponent).native();
        Real converted;
        mpfr_set_ld(converted.get(), actual, MPFR_RNDN);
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
      const long double actual =
          keldrane::powerOfTenScale(keldrane::Extended(sample), exponent).native();
      Real expected;
      mpfr_set_flt(expected.get(), sample, MPFR_RNDN);
      modelScale(expected.get(), exponent);
      Real converted;
      mpfr_set_ld(converted.get(), actual, MPFR_RNDN);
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

// All finite positive encodings from FIRST to LAST (hexadecimal), when
// KELDRANE_FORMAT_CHECK_RANGE=FIRST:LAST asks for it; the whole range takes
// about an hour of processor time, so it is split across processes by hand.
TEST(FormatChecker, FormatNumberMatchesTheModelOnAnAskedRange) {
  const char* range = std::getenv("KELDRANE_FORMAT_CHECK_RANGE");
  if (range == nullptr) GTEST_SKIP() << "set KELDRANE_FORMAT_CHECK_RANGE=FIRST:LAST to run";
  char* colon = nullptr;
  const std::uint64_t first = std::strtoull(range, &colon, 16);
  ASSERT_EQ(*colon, ':') << range;
  std::uint64_t last = std::strtoull(colon + 1, nullptr, 16);
  if (last > 0x7F7FFFFF) last = 0x7F7FFFFF;
  long differences = 0;
  for (std::uint64_t bits = first; bits <= last; ++bits) {
    compareWithModel(static_cast<std::uint32_t>(bits), differences);
  }
  EXPECT_EQ(differences, 0) << "in " << range;
}

}  // namespace
