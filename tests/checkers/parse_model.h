// An exact model of decimal number reading, built on GNU MPFR and sharing no
// code with the implementation: its own scan of the text, its own table of
// powers of ten (each the nearest 64-bit-significand value, computed by MPFR),
// products rounded at precision 64 (which is exactly what Extended does within
// its exponent range), and IEEE roundings to double and Single emulated with
// MPFR's exponent limits and subnormalisation. Shared by the checker test and
// the fuzz target. model() knows the decimal form with the "!" and "#" suffixes
// only; fullModel() also the hexadecimal and octal form and every suffix.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "numbers/number_parse.h"

namespace keldrane::checkers {

// ---- the model's own reading of the text ---------------------------------------

struct Token {
  bool negative = false;
  bool anySign = false;
  bool point = false;
  bool exponentLetter = false;
  std::size_t numberEnd = 0;  // before any suffix
  unsigned suffix = 0;        // the character there, 0 past the window
  std::string integerDigits;
  std::string fractionDigits;
  std::string exponentDigits;
  bool exponentNegative = false;
  std::size_t end = 0;
  unsigned stopChar = 0;
};

inline unsigned toUpper(unsigned c) {
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Reads a decimal number as a sequence of states. Inside the number the blanks
// are space, tab, line feed and carriage return; before it, the first three.
inline Token scanModel(const std::string& text) {
  enum class State { beforeSign, mantissa, exponentLetter, exponentSign, exponentDigits };
  Token token;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  const std::size_t windowEnd = std::min(text.size(), i + 255);
  auto at = [&](std::size_t k) -> unsigned {
    return k < windowEnd ? static_cast<unsigned char>(text[k]) : 0u;
  };
  auto blank = [](unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  State state = State::beforeSign;
  bool point = false;
  bool finished = false;
  while (!finished) {
    unsigned c = toUpper(at(i));
    if (blank(c)) {
      ++i;
      continue;
    }
    switch (state) {
      case State::beforeSign:
        state = State::mantissa;
        if (c == '+' || c == '-') {
          token.negative = c == '-';
          token.anySign = true;
          ++i;
        }
        break;
      case State::mantissa:
        if (c >= '0' && c <= '9') {
          (point ? token.fractionDigits : token.integerDigits) += static_cast<char>(c);
          ++i;
        } else if (c == '.' && !point) {
          point = true;
          token.point = true;
          ++i;
        } else if (c == '.' && token.integerDigits.empty() && token.fractionDigits.empty()) {
          ++i;  // "..": both points go, an exponent part may still follow
          state = State::exponentLetter;
        } else if (c == '.') {
          finished = true;  // a second point after digits stays unread
        } else {
          state = State::exponentLetter;
        }
        break;
      case State::exponentLetter:
        if (c == 'E' || c == 'D') {
          token.exponentLetter = true;
          ++i;
          state = State::exponentSign;
        } else {
          finished = true;
        }
        break;
      case State::exponentSign:
        state = State::exponentDigits;
        if (c == '+' || c == '-') {
          token.exponentNegative = c == '-';
          ++i;
        }
        break;
      case State::exponentDigits:
        if (c >= '0' && c <= '9') {
          token.exponentDigits += static_cast<char>(c);
          ++i;
        } else {
          finished = true;
        }
        break;
    }
  }
  unsigned suffix = at(i);
  token.numberEnd = i;
  token.suffix = suffix;
  if (suffix == '!' || suffix == '#') ++i;
  token.end = i;
  std::size_t k = i;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n')) ++k;
  token.stopChar = k < text.size() ? toUpper(static_cast<unsigned char>(text[k])) : 0u;
  return token;
}

// ---- the model's arithmetic ----------------------------------------------------

class PowerTable {
 public:
  PowerTable() {
    for (int g = 0; g < 3; ++g) {
      for (int k = 1; k <= 7; ++k) {
        long power = k;
        for (int i = 0; i < g; ++i) power *= 8;
        mpfr_t& up = entry(true, g, k);
        mpfr_t& down = entry(false, g, k);
        mpfr_init2(up, 64);
        mpfr_init2(down, 64);
        mpfr_ui_pow_ui(up, 10, static_cast<unsigned long>(power), MPFR_RNDN);
        mpfr_t ten;
        mpfr_init2(ten, 8);
        mpfr_set_ui(ten, 10, MPFR_RNDN);
        mpfr_pow_si(down, ten, -power, MPFR_RNDN);
        mpfr_clear(ten);
      }
    }
  }
  mpfr_t& entry(bool positive, int g, int k) { return table_[positive ? 0 : 1][g][k - 1]; }

 private:
  mpfr_t table_[2][3][7];
};

inline PowerTable& powers() {
  static PowerTable table;
  return table;
}

struct Expected {
  bool overflow = false;
  std::uint64_t bits = 0;  // double bits, or Single bits for the Single target
};

// Rounds x to an IEEE binary format given by its precision and MPFR exponent
// limits; returns nullopt when the result is infinite.
inline std::optional<double> roundIeee(mpfr_t x, mpfr_prec_t precision, long emin, long emax) {
  const mpfr_exp_t savedMin = mpfr_get_emin();
  const mpfr_exp_t savedMax = mpfr_get_emax();
  mpfr_t r;
  mpfr_init2(r, precision);
  int inexact = mpfr_set(r, x, MPFR_RNDN);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
  inexact = mpfr_subnormalize(r, inexact, MPFR_RNDN);
  std::optional<double> result;
  if (!mpfr_inf_p(r)) result = mpfr_get_d(r, MPFR_RNDN);  // exact: r is a double
  mpfr_clear(r);
  mpfr_set_emin(savedMin);
  mpfr_set_emax(savedMax);
  return result;
}

inline Expected modelValue(const Token& token, NumberTarget target) {
  std::string all = token.integerDigits + token.fractionDigits;
  std::size_t firstNonZero = all.find_first_not_of('0');
  double value = 0.0;
  if (firstNonZero != std::string::npos) {
    long q = static_cast<long>(token.integerDigits.size()) - static_cast<long>(firstNonZero);
    std::string significant = all.substr(firstNonZero);
    significant.resize(19, '0');
    std::uint64_t m = std::stoull(significant.substr(0, 19));
    std::string x = token.exponentDigits;
    x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
    long exponent = x.size() > 5 ? 32767 : std::min(x.empty() ? 0L : std::stol(x), 32767L);
    if (token.exponentNegative) exponent = -exponent;
    long n = std::clamp(q - 19 + exponent, -346L, 314L);

    mpfr_t magnitude;
    mpfr_init2(magnitude, 64);
    mpfr_set_uj(magnitude, m, MPFR_RNDN);
    long rest = n < 0 ? -n : n;
    for (int g = 0; rest != 0; ++g, rest /= 8) {
      int k = static_cast<int>(rest % 8);
      if (k != 0) mpfr_mul(magnitude, magnitude, powers().entry(n > 0, g, k), MPFR_RNDN);
    }
    std::optional<double> asDouble = roundIeee(magnitude, 53, -1073, 1024);
    mpfr_clear(magnitude);
    if (!asDouble) return {true, 0};
    value = token.negative ? -*asDouble : *asDouble;
  }
  if (target == NumberTarget::double_) return {false, std::bit_cast<std::uint64_t>(value)};
  mpfr_t wide;
  mpfr_init2(wide, 53);
  mpfr_set_d(wide, value, MPFR_RNDN);
  std::optional<double> asSingle = roundIeee(wide, 24, -148, 128);
  mpfr_clear(wide);
  if (!asSingle) return {true, 0};
  float single = static_cast<float>(*asSingle);  // exact
  if (std::signbit(value)) single = -std::fabs(single);
  return {false, std::bit_cast<std::uint32_t>(single)};
}

// ---- the outcome ---------------------------------------------------------------

struct Outcome {
  bool overflow = false;
  std::uint64_t bits = 0;
  std::size_t end = 0;
  unsigned stopChar = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The model's whole reading: overflow, or the value's bits, end and stop character.
inline Outcome model(const std::string& text, NumberTarget target) {
  Token token = scanModel(text);
  Expected expected = modelValue(token, target);
  if (expected.overflow) return {true, 0, 0, 0};
  return {false, expected.bits, token.end, token.stopChar};
}

// ---- the whole reading: both forms, every suffix ------------------------------

inline constexpr int kOverflowError = 6;
inline constexpr int kTypeMismatchError = 13;

struct FullOutcome {
  int error = 0;  // 0, or the run-time error raised
  std::uint64_t bits = 0;
  std::size_t end = 0;
  unsigned stopChar = 0;
  friend bool operator==(const FullOutcome&, const FullOutcome&) = default;
};

inline unsigned stopCharAfter(const std::string& text, std::size_t k) {
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n')) ++k;
  return k < text.size() ? toUpper(static_cast<unsigned char>(text[k])) : 0u;
}

// The value of an integer for the Single target, rounded by MPFR.
inline std::uint64_t singleBitsOf(double value) {
  mpfr_t wide;
  mpfr_init2(wide, 53);
  mpfr_set_d(wide, value, MPFR_RNDN);
  const float single = static_cast<float>(*roundIeee(wide, 24, -148, 128));  // exact
  mpfr_clear(wide);
  return std::bit_cast<std::uint32_t>(single);
}

// Whether the digits as written, times 10^4, fit a signed 64-bit integer.
inline bool tenThousandthsFit(const Token& token) {
  std::string digits = token.integerDigits + token.fractionDigits;
  digits.append(4 - token.fractionDigits.size(), '0');
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  const std::string limit = token.negative ? "9223372036854775808" : "9223372036854775807";
  return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

inline FullOutcome fullDecimal(const std::string& text, NumberTarget target) {
  const Token token = scanModel(text);
  const Expected asDouble = modelValue(token, NumberTarget::double_);
  if (asDouble.overflow) return {kOverflowError, 0, 0, 0};
  const double value = std::bit_cast<double>(asDouble.bits);
  const bool anyDigit = !token.integerDigits.empty() || !token.fractionDigits.empty();
  const bool readNothing = !token.anySign && !anyDigit && !token.point && !token.exponentLetter;
  const bool integral = readNothing || (anyDigit && !token.point && !token.exponentLetter &&
                                        value >= -2147483648.0 && value <= 2147483647.0);
  bool accepted = true;
  switch (token.suffix) {
    case '%':
      accepted = integral && value >= -32768.0 && value <= 32767.0;
      break;
    case '&':
      accepted = integral;
      break;
    case '@':
      accepted =
          token.fractionDigits.size() <= 4 && !token.exponentLetter && tenThousandthsFit(token);
      break;
    default:
      // "!" and "#" are consumed by the scan; anything else is no suffix.
      return target == NumberTarget::double_
                 ? FullOutcome{0, asDouble.bits, token.end, token.stopChar}
                 : [&] {
                     const Expected single = modelValue(token, NumberTarget::single);
                     return single.overflow
                                ? FullOutcome{kOverflowError, 0, 0, 0}
                                : FullOutcome{0, single.bits, token.end, token.stopChar};
                   }();
  }
  if (!accepted) return {kTypeMismatchError, 0, 0, 0};
  const std::size_t end = token.numberEnd + 1;
  if (target == NumberTarget::double_) return {0, asDouble.bits, end, stopCharAfter(text, end)};
  const Expected single = modelValue(token, NumberTarget::single);
  if (single.overflow) return {kOverflowError, 0, 0, 0};
  return {0, single.bits, end, stopCharAfter(text, end)};
}

// "&H", "&O" or "&" and digits of the base, no blanks, accumulated in 32 bits;
// a digit that carries past 32 bits is consumed and ends the number.
inline FullOutcome fullBased(const std::string& text, std::size_t ampersand, NumberTarget target) {
  std::size_t i = ampersand + 1;
  unsigned base = 8;
  const unsigned selector = i < text.size() ? toUpper(static_cast<unsigned char>(text[i])) : 0u;
  if (selector == 'H' || selector == 'O') {
    base = selector == 'H' ? 16 : 8;
    ++i;
  }
  const std::size_t windowEnd = std::min(text.size(), i + 255);
  auto at = [&](std::size_t k) -> unsigned {
    return k < windowEnd ? toUpper(static_cast<unsigned char>(text[k])) : 0u;
  };
  auto digitOf = [](unsigned c) -> unsigned {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
  };
  const bool anySign = at(i) == '+' || at(i) == '-';
  const bool negative = at(i) == '-';
  if (anySign) ++i;
  bool anyDigit = false;
  bool carried = false;
  std::uint64_t magnitude = 0;
  while (digitOf(at(i)) < base) {
    magnitude = magnitude * base + digitOf(at(i));
    anyDigit = true;
    ++i;
    if (magnitude > 0xFFFFFFFFu) {
      carried = true;
      magnitude &= 0xFFFFFFFFu;
      break;
    }
  }
  const std::uint32_t result =
      static_cast<std::uint32_t>(negative ? (0x100000000u - magnitude) : magnitude);
  const bool changed = negative ? magnitude > 0x80000000u : magnitude >= 0x80000000u;
  const bool integral = !(anySign && !anyDigit) && !carried && !changed;
  const bool sixteenBits = integral && at(i) != '&' && (result >> 16) == 0;
  const double value = sixteenBits ? static_cast<double>(static_cast<std::int16_t>(result & 0xFFFF))
                                   : static_cast<double>(static_cast<std::int32_t>(result));
  switch (at(i)) {
    case '!':
    case '#':
    case '@':
      ++i;
      break;
    case '%':
      if (!sixteenBits && !(integral && value >= -32768.0 && value <= 32767.0)) {
        return {kTypeMismatchError, 0, 0, 0};
      }
      ++i;
      break;
    case '&':
      if (!integral) return {kTypeMismatchError, 0, 0, 0};
      ++i;
      break;
    default:
      break;
  }
  const std::uint64_t bits =
      target == NumberTarget::double_ ? std::bit_cast<std::uint64_t>(value) : singleBitsOf(value);
  return {0, bits, i, stopCharAfter(text, i)};
}

// The model's whole reading of a text from its first character.
inline FullOutcome fullModel(const std::string& text, NumberTarget target) {
  std::size_t first = 0;
  while (first < text.size() &&
         (text[first] == ' ' || text[first] == '\t' || text[first] == '\n')) {
    ++first;
  }
  if (first < text.size() && text[first] == '&') return fullBased(text, first, target);
  return fullDecimal(text, target);
}

}  // namespace keldrane::checkers
