// An independent, exact model of the number display, built on GNU MPFR.
//
// A 64-bit MPFR number rounded to nearest behaves exactly like an Extended as
// long as values stay far inside the Extended range, which every value here
// does. The model has its own power table (computed by MPFR, not read from the
// implementation), its own exponent estimate, and it makes the digits with
// exact big-integer arithmetic and then rounds and lays them out as a string,
// step by step, in the order the display rules are stated. Shared by the
// checker test and the fuzz target.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace keldrane::checkers {

inline constexpr mpfr_prec_t kExtendedPrecision = 64;
inline constexpr mpfr_prec_t kExactPrecision = 256;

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

// An exact integer that cleans up after itself.
class Integer {
 public:
  Integer() { mpz_init(value_); }
  ~Integer() { mpz_clear(value_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }

 private:
  mpz_t value_;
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

inline ModelPowers& modelPowers() {
  static ModelPowers powers;
  return powers;
}

inline long floorDivide(long numerator, long denominator) {
  long quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

// y = y x 10^n, one rounded product per non-zero octal digit of |n|, lowest first.
inline void modelScale(mpfr_ptr y, long n) {
  const bool negative = n < 0;
  long magnitude = negative ? -n : n;
  for (int g = 0; magnitude != 0; ++g, magnitude /= 8) {
    const int k = static_cast<int>(magnitude % 8);
    if (k != 0) mpfr_mul(y, y, modelPowers().at(negative, g, k), MPFR_RNDN);
  }
}

// The offset added to y before its digits are cut, in units of 2^-64: just
// under half a unit of the sixteenth digit.
inline constexpr unsigned long kDigitOffset = 922;

// The estimate of the decimal exponent from the biased exponent and the top
// eight bits of the significand (128 to 255).
inline long modelExponentEstimate(long biased, long t) {
  return floorDivide(biased * 19728 + floorDivide(biased, 256) * 77 + t * 154 - 323162868, 65536);
}

// 1 - kDigitOffset * 2^-64, exact in 64 bits: the smallest y that is scaled once more.
inline void modelCeiling(mpfr_ptr ceiling) {
  mpfr_set_ui_2exp(ceiling, kDigitOffset, -64, MPFR_RNDN);
  mpfr_ui_sub(ceiling, 1, ceiling, MPFR_RNDN);
}

// floor((y + kDigitOffset * 2^-64) * 10^16), computed exactly.
inline void modelDigitsOfScaled(mpz_ptr whole, mpfr_srcptr y) {
  Real scaled(kExactPrecision);  // (y + offset) * 10^16 needs about 120 bits: exact
  mpfr_set_ui_2exp(scaled.get(), kDigitOffset, -64, MPFR_RNDN);
  mpfr_add(scaled.get(), scaled.get(), y, MPFR_RNDN);
  mpfr_mul_ui(scaled.get(), scaled.get(), 10000000000000000UL, MPFR_RNDN);
  mpfr_get_z(whole, scaled.get(), MPFR_RNDD);
}

// The sixteen digits and the decimal exponent d of |x| > 0.
inline std::string modelSixteenDigits(float magnitude, long& d) {
  Real x;
  mpfr_set_flt(x.get(), magnitude, MPFR_RNDN);  // exact
  // x = m * 2^e with 1/2 <= m < 1, so the Extended exponent field is e - 1 + 16383.
  const long biased = mpfr_get_exp(x.get()) - 1 + 16383;
  Real top;
  mpfr_mul_2si(top.get(), x.get(), 8 - mpfr_get_exp(x.get()), MPFR_RNDN);
  const long t = static_cast<long>(mpfr_get_ui(top.get(), MPFR_RNDZ));
  d = modelExponentEstimate(biased, t);

  Real y;
  mpfr_set(y.get(), x.get(), MPFR_RNDN);
  modelScale(y.get(), -d);

  Real ceiling;
  modelCeiling(ceiling.get());
  if (mpfr_cmp(y.get(), ceiling.get()) >= 0) {
    Real tenth;
    mpfr_set_ui(tenth.get(), 1, MPFR_RNDN);
    mpfr_div_ui(tenth.get(), tenth.get(), 10, MPFR_RNDN);
    mpfr_mul(y.get(), y.get(), tenth.get(), MPFR_RNDN);
    ++d;
  }

  Integer whole;
  modelDigitsOfScaled(whole.get(), y.get());
  char text[64];
  gmp_snprintf(text, sizeof text, "%016Zd", whole.get());
  return text;
}

// Steps two and three on a digit string with the power of ten of its last digit.
inline std::string modelLayOut(std::string digits, long e) {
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

inline std::string modelFormat(std::uint32_t bits) {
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

}  // namespace keldrane::checkers
