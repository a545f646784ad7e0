// An exact model of decimal number reading, built on GNU MPFR and sharing no
// code with the implementation: its own scan of the text, its own table of
// powers of ten (each the nearest 64-bit-significand value, computed by MPFR),
// products rounded at precision 64 (which is exactly what Extended does within
// its exponent range), and IEEE roundings to double and Single emulated with
// MPFR's exponent limits and subnormalisation. Pseudo-random texts are read by
// both and every value, end position and stop character must agree.

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "console/number_parse.h"
#include "runtime/run_time_error.h"

namespace {

using keldrane::NumberTarget;

// ---- the model's own reading of the text ---------------------------------------

struct Token {
  bool negative = false;
  std::string integerDigits;
  std::string fractionDigits;
  // Empty when no exponent was read or when its letter had no digits after it; modelValue then
  // takes the exponent as zero.
  std::string exponentDigits;
  bool exponentNegative = false;
  // Index just past the number, including blanks skipped inside or after it and a '!' or '#'
  // suffix.
  std::size_t end = 0;
  // First character after the number that is not a space, tab or line feed, in upper case; 0 when
  // the text ends first.
  unsigned stopChar = 0;
};

// Changes only a to z, whatever the locale, so the scan needs to test just 'E' and 'D'.
unsigned toUpper(unsigned c) {
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Reads a decimal number as a sequence of states. Inside the number the blanks
// are space, tab, line feed and carriage return; before it, the first three.
Token scanModel(const std::string& text) {
  enum class State { beforeSign, mantissa, exponentLetter, exponentSign, exponentDigits };
  Token token;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  // The window opens after the leading blanks, so they do not use up any of its 255 characters.
  const std::size_t windowEnd = std::min(text.size(), i + 255);
  // Returns 0 past the window. No state accepts 0, so a number that is cut there ends as it would
  // at the end of the text.
  auto at = [&](std::size_t k) -> unsigned {
    return k < windowEnd ? static_cast<unsigned char>(text[k]) : 0u;
  };
  auto blank = [](unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  State state = State::beforeSign;
  bool point = false;
  bool finished = false;
  // Each pass either consumes a character or only changes state, and then the next state examines
  // the same character. Blanks are dropped in every state: "1 2 3x" collects 123 and stops at
  // index 5 on 'X'.
  while (!finished) {
    unsigned c = toUpper(at(i));
    if (blank(c)) {
      ++i;
      continue;
    }
    switch (state) {
      case State::beforeSign:
        // The state moves on whether or not a sign is there, so at most one is taken. In "+-5" the
        // '-' ends the number, giving zero with end 1.
        state = State::mantissa;
        if (c == '+' || c == '-') {
          token.negative = c == '-';
          ++i;
        }
        break;
      case State::mantissa:
        if (c >= '0' && c <= '9') {
          (point ? token.fractionDigits : token.integerDigits) += static_cast<char>(c);
          ++i;
        } else if (c == '.' && !point) {
          point = true;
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
          // The letter is consumed before it is known whether digits follow, so "1E" reads as 1
          // with end 2.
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
  // Read through the window, so a suffix just beyond it is left unread. The suffix moves the end
  // but has no effect on the value.
  unsigned suffix = at(i);
  if (suffix == '!' || suffix == '#') ++i;
  token.end = i;
  // Searches the whole text, not the window, and leaves token.end alone. A carriage return is not
  // skipped here, so after a suffix it can be the stop character.
  std::size_t k = i;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n')) ++k;
  token.stopChar = k < text.size() ? toUpper(static_cast<unsigned char>(text[k])) : 0u;
  return token;
}

// ---- the model's arithmetic ----------------------------------------------------

class PowerTable {
 public:
  // Holds 10 to the power ±(k * 8^g) for k from 1 to 7 and g from 0 to 2. Any exponent up to 511
  // in size is then a product of at most three entries, one for each nonzero octal digit.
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
        // Ten is exact in 8 bits, so a negative power is rounded once, directly from its true
        // value, and not as the reciprocal of a rounded positive power.
        mpfr_t ten;
        mpfr_init2(ten, 8);
        mpfr_set_ui(ten, 10, MPFR_RNDN);
        mpfr_pow_si(down, ten, -power, MPFR_RNDN);
        mpfr_clear(ten);
      }
    }
  }
  // k must be 1 to 7, since k - 1 is the index; modelValue skips zero digits before calling.
  mpfr_t& entry(bool positive, int g, int k) { return table_[positive ? 0 : 1][g][k - 1]; }

 private:
  mpfr_t table_[2][3][7];
};

// Built on first use, inside modelValue and outside roundIeee. MPFR's exponent limits must be wide
// at that moment, or the large powers would not fit.
PowerTable& powers() {
  static PowerTable table;
  return table;
}

struct Expected {
  bool overflow = false;
  std::uint64_t bits = 0;  // double bits, or Single bits for the Single target
};

// Rounds x to an IEEE binary format given by its precision and MPFR exponent
// limits; returns nullopt when the result is infinite.
std::optional<double> roundIeee(mpfr_t x, mpfr_prec_t precision, long emin, long emax) {
  // The limits are MPFR's own settings and outlast this call, so they are saved here and restored
  // before returning. Otherwise later 64-bit products would be computed in the narrow range.
  const mpfr_exp_t savedMin = mpfr_get_emin();
  const mpfr_exp_t savedMax = mpfr_get_emax();
  mpfr_t r;
  mpfr_init2(r, precision);
  // Rounds to the target precision while the range is still wide. The sign of inexact tells which
  // way it went, and the two calls after the limits change need that to avoid a double rounding
  // error.
  int inexact = mpfr_set(r, x, MPFR_RNDN);
  // MPFR significands lie in [0.5, 1), so limits are one above the usual exponents: the smallest
  // double, 2^-1074, is 0.5 * 2^-1073, hence -1073, and the smallest Single, 2^-149, gives -148.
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

// Builds a 19-digit integer m and a power of ten n, multiplies at 64 bits, rounds to double and,
// for Single, rounds that double again. With no nonzero digit the value stays +0.0, even after a
// minus sign.
Expected modelValue(const Token& token, NumberTarget target) {
  std::string all = token.integerDigits + token.fractionDigits;
  std::size_t firstNonZero = all.find_first_not_of('0');
  double value = 0.0;
  if (firstNonZero != std::string::npos) {
    // Counts the digits from the first nonzero one to the decimal point, negative when zeros
    // follow the point. "273.15" gives 3 and "0.05" gives -1.
    long q = static_cast<long>(token.integerDigits.size()) - static_cast<long>(firstNonZero);
    std::string significant = all.substr(firstNonZero);
    // Pads or cuts to 19 digits; further digits are dropped without rounding. The largest such
    // integer, 10^19 - 1, is below 2^64, so both m and the 64-bit magnitude hold it exactly.
    significant.resize(19, '0');
    std::uint64_t m = std::stoull(significant.substr(0, 19));
    std::string x = token.exponentDigits;
    // For an empty or all-zero exponent the search returns npos, and the min turns that into
    // erasing the whole string.
    x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
    // More than five digits go straight to the cap, so stol never sees a number too long for it.
    long exponent = x.size() > 5 ? 32767 : std::min(x.empty() ? 0L : std::stol(x), 32767L);
    if (token.exponentNegative) exponent = -exponent;
    // The clamp cannot change a result: m is at least 10^18, so 10^314 already overflows, and
    // below 10^19, so 10^-346 already rounds to zero. It also keeps n within the table's three
    // octal digits.
    long n = std::clamp(q - 19 + exponent, -346L, 314L);

    mpfr_t magnitude;
    mpfr_init2(magnitude, 64);
    mpfr_set_uj(magnitude, m, MPFR_RNDN);
    long rest = n < 0 ? -n : n;
    // Multiplies from the lowest octal digit up. Each product is rounded, so the order can affect
    // the last bit. For "273.15" n is 3 - 19 = -16, octal 20, so the only factor is 10^-16.
    for (int g = 0; rest != 0; ++g, rest /= 8) {
      int k = static_cast<int>(rest % 8);
      if (k != 0) mpfr_mul(magnitude, magnitude, powers().entry(n > 0, g, k), MPFR_RNDN);
    }
    std::optional<double> asDouble = roundIeee(magnitude, 53, -1073, 1024);
    mpfr_clear(magnitude);
    if (!asDouble) return {true, 0};
    // The sign is applied after rounding, so a nonzero number that underflows keeps it: "-1E-400"
    // becomes -0.0.
    value = token.negative ? -*asDouble : *asDouble;
  }
  if (target == NumberTarget::double_) return {false, std::bit_cast<std::uint64_t>(value)};
  // Single is rounded from the double, not from the 64-bit magnitude, so its result carries both
  // roundings. A value too large for a double has already been reported as overflow for either
  // target.
  mpfr_t wide;
  mpfr_init2(wide, 53);
  mpfr_set_d(wide, value, MPFR_RNDN);
  std::optional<double> asSingle = roundIeee(wide, 24, -148, 128);
  mpfr_clear(wide);
  if (!asSingle) return {true, 0};
  float single = static_cast<float>(*asSingle);  // exact
  // Takes the sign from the double, so a negative value that becomes zero as a Single is still
  // -0.0.
  if (std::signbit(value)) single = -std::fabs(single);
  return {false, std::bit_cast<std::uint32_t>(single)};
}

// ---- texts ----------------------------------------------------------------------

class TextMaker {
 public:
  explicit TextMaker(std::uint64_t seed) : random_(seed) {}

  std::string next() {
    std::string text;
    repeat(below(3), [&] { text += pick(" \t\n"); });
    // The scan does not count a carriage return among the leading blanks, but skips it as one
    // inside the number, so here it opens the window.
    if (chance(10)) text += '\r';
    if (chance(50)) text += pick("+-");
    if (chance(30)) {
      // These digits come with their own exponent, so none is added.
      boundaryDigits(text);
    } else {
      mantissa(text);
      if (chance(75)) exponent(text);
    }
    if (chance(50)) text += pick(",.!#xEe+-K C\r\t");
    if (chance(10)) text += std::to_string(below(100));
    return text;
  }

 private:
  // n must be at least 1, because n - 1 would wrap around for zero.
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  char pick(const char* choices) { return choices[below(std::char_traits<char>::length(choices))]; }
  template <class F>
  void repeat(std::size_t n, F f) {
    for (std::size_t i = 0; i < n; ++i) f();
  }
  void maybeBlank(std::string& text) {
    if (chance(4)) text += pick(" \t\n\r");
  }
  void digits(std::string& text, std::size_t count) {
    repeat(count, [&] {
      text += static_cast<char>('0' + below(10));
      maybeBlank(text);
    });
  }
  // One draw in twenty is very long, five give 15 to 24 digits, around the model's cut at 19, and
  // four give 0 to 3, so a mantissa may have no digits at all.
  std::size_t digitCount() {
    switch (below(20)) {
      case 0:
        return 120 + below(150);  // long enough for the scan window to cut the number
      case 1:
      case 2:
      case 3:
      case 4:
        return below(4);
      case 5:
      case 6:
      case 7:
      case 8:
      case 9:
        return 15 + below(10);
      default:
        return below(40);
    }
  }

  void mantissa(std::string& text) {
    if (chance(20)) text.append(below(5), '0');
    digits(text, digitCount());
    if (chance(60)) {
      text += '.';
      maybeBlank(text);
      if (chance(20)) text.append(below(30), '0');
      digits(text, digitCount());
    }
  }

  void exponent(std::string& text) {
    static constexpr int kTargets[] = {0,   1,   38,   39,   -37,  -38,  -44,  -45,
                                       -46, 308, 309,  -307, -308, -323, -324, -325,
                                       314, 315, -346, -347, 330,  -360, 4951, 32767};
    text += pick("EeDd");
    maybeBlank(text);
    // Up to 24 is taken off the target because the mantissa's integer digits raise the magnitude:
    // 21 digits with exponent 288 land near 1E308.
    long value = chance(20) ? static_cast<long>(below(800)) - 400
                            : kTargets[below(std::size(kTargets))] - static_cast<long>(below(25));
    // Reaches beyond the exponent cap of 32767 in both directions.
    if (chance(5)) value = static_cast<long>(below(200000)) - 100000;
    if (value < 0 || chance(20)) text += value < 0 ? '-' : '+';
    if (chance(10)) text.append(below(4), '0');
    if (chance(3)) return;  // a letter and sign without digits
    for (char c : std::to_string(value < 0 ? -value : value)) {
      text += c;
      maybeBlank(text);
    }
  }

  // Decimal expansions, cut at a random length, of values at the edges of the
  // double and Single ranges and of the midpoints between neighbours there.
  void boundaryDigits(std::string& text) {
    static constexpr std::uint64_t kDoubles[] = {
        0x0000000000000001u, 0x0000000000000002u, 0x000FFFFFFFFFFFFFu, 0x0010000000000000u,
        0x7FEFFFFFFFFFFFFFu, 0x7FEFFFFFFFFFFFFEu, 0x3FF0000000000000u, 0x4340000000000000u};
    static constexpr std::uint32_t kSingles[] = {0x00000001u, 0x00000002u, 0x007FFFFFu,
                                                 0x00800000u, 0x7F7FFFFFu, 0x7F7FFFFEu,
                                                 0x3F800000u, 0x4B800000u};
    // A neighbour of the listed value, within the finite range, and its ulp.
    long double value = 0;
    long double ulp = 0;
    if (chance(50)) {
      // Adding -1, 0 or 1 to the bits of a positive double steps to the adjacent double. The clamp
      // then keeps out zero and infinity.
      std::uint64_t bits = kDoubles[below(std::size(kDoubles))] + below(3) - 1;
      bits = std::clamp<std::uint64_t>(bits, 1, 0x7FEFFFFFFFFFFFFFu);
      value = std::bit_cast<double>(bits);
      // Subnormals have exponent field 0 but the spacing of field 1, hence the max. Field 1 gives
      // 2^-1074, and 1.0, with field 1023, gives 2^-52.
      ulp = std::ldexp(1.0L, std::max(static_cast<int>(bits >> 52), 1) - 1075);
    } else {
      std::uint32_t bits =
          kSingles[below(std::size(kSingles))] + static_cast<std::uint32_t>(below(3)) - 1;
      bits = std::clamp<std::uint32_t>(bits, 1, 0x7F7FFFFFu);
      value = std::bit_cast<float>(bits);
      ulp = std::ldexp(1.0L, std::max(static_cast<int>(bits >> 23), 1) - 150);
    }
    // Above the largest finite value this midpoint is where rounding to nearest starts to give
    // infinity.
    if (chance(50)) value += ulp / 2;  // the midpoint to the next one up
    char buffer[128];
    // Gives 9 to 33 significant digits, so the text may fall short of the exact value or run past
    // the 19 digits the model keeps.
    std::snprintf(buffer, sizeof buffer, "%.*Le", static_cast<int>(8 + below(25)), value);
    std::string expansion = buffer;
    if (chance(30)) {
      // Nudge the last mantissa digit to land on either side of the edge.
      std::size_t e = expansion.find('e');
      char& last = expansion[e - 1];
      // A 9 is moved down and a 0 up, so the change never has to carry into the digit before.
      last = static_cast<char>(chance(50) ? (last == '9' ? '8' : last + 1)
                                          : (last == '0' ? '1' : last - 1));
    }
    text += expansion;
  }

  std::mt19937_64 random_;
};

// ---- the comparison -------------------------------------------------------------

struct Outcome {
  bool overflow = false;
  std::uint64_t bits = 0;
  std::size_t end = 0;
  unsigned stopChar = 0;
  // Compares all four fields. On overflow both sides leave the other three at zero, so two
  // overflows are equal.
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome implementation(const std::string& text, NumberTarget target) {
  try {
    keldrane::ParsedNumber parsed = keldrane::parseNumber(text, 0, target);
    // Compared as bits, so that -0.0 and +0.0 count as different.
    std::uint64_t bits = target == NumberTarget::double_
                             ? std::bit_cast<std::uint64_t>(parsed.value)
                             : std::bit_cast<std::uint32_t>(parsed.asSingle());
    return {false, bits, parsed.end, parsed.stopChar};
  } catch (const keldrane::RunTimeError& error) {
    // Another error number is recorded as a test failure, though the outcome is still returned as
    // an overflow.
    EXPECT_EQ(error.number(), keldrane::ErrorNumber::overflow) << text;
    return {true, 0, 0, 0};
  }
}

// Scans once, then evaluates. The end and stop character are dropped on overflow because
// parseNumber throws and gives none to compare.
Outcome model(const std::string& text, NumberTarget target) {
  Token token = scanModel(text);
  Expected expected = modelValue(token, target);
  if (expected.overflow) return {true, 0, 0, 0};
  return {false, expected.bits, token.end, token.stopChar};
}

std::string visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\t')
      shown += "\\t";
    else if (c == '\n')
      shown += "\\n";
    else if (c == '\r')
      shown += "\\r";
    else
      shown += c;
  }
  return shown;
}

TEST(ParseChecker, AgreesWithTheExactModelOnRandomDecimalTexts) {
  constexpr int kTexts = 150000;
  // The fixed seed makes a failure repeatable, though the standard leaves the distribution's
  // algorithm open, so another standard library may produce other texts.
  TextMaker maker(0x5EED1234ABCDull);
  int differences = 0;
  int overflows = 0;
  int subnormals = 0;
  for (int i = 0; i < kTexts; ++i) {
    std::string text = maker.next();
    for (NumberTarget target : {NumberTarget::double_, NumberTarget::single}) {
      Outcome expected = model(text, target);
      Outcome actual = implementation(text, target);
      // Counts outcomes, not texts: "1E309" adds two, one for each target, and "1E39" adds one.
      overflows += expected.overflow;
      if (!expected.overflow && target == NumberTarget::double_ && expected.bits != 0 &&
          (expected.bits & 0x7FF0000000000000u) == 0) {
        ++subnormals;
      }
      if (expected == actual) continue;
      // Only the first 20 differences are printed, but all are counted for the check at the end.
      if (++differences <= 20) {
        ADD_FAILURE() << "\"" << visible(text) << "\" target "
                      << (target == NumberTarget::single ? "Single" : "double") << std::hex
                      << ": model " << expected.overflow << " " << expected.bits << " end "
                      << std::dec << expected.end << " stop " << expected.stopChar
                      << ", parseNumber " << actual.overflow << " " << std::hex << actual.bits
                      << " end " << std::dec << actual.end << " stop " << actual.stopChar;
      }
    }
  }
  std::printf("%d texts, both targets: %d differences, %d overflows, %d subnormal doubles\n",
              kTexts, differences, overflows, subnormals);
  EXPECT_EQ(differences, 0);
  // The texts must reach the edges they were made for.
  EXPECT_GT(overflows, kTexts / 50);
  EXPECT_GT(subnormals, kTexts / 200);
}

// The model itself, on cases whose results are known independently.
TEST(ParseChecker, ModelReproducesKnownResults) {
  EXPECT_EQ(model("273.15", NumberTarget::single).bits, 0x43889333u);
  EXPECT_EQ(model("0.1", NumberTarget::single).bits, 0x3DCCCCCDu);
  EXPECT_EQ(model("0.1", NumberTarget::double_).bits, 0x3FB999999999999Au);
  EXPECT_EQ(model("-1E-400", NumberTarget::double_).bits, 0x8000000000000000u);
  // Here n is 1 - 19 - 324 = -342, inside the clamp, and the factors are 10^-6, 10^-16 and
  // 10^-320.
  EXPECT_EQ(model("4.9406564584124654E-324", NumberTarget::double_).bits, 1u);
  EXPECT_TRUE(model("1E39", NumberTarget::single).overflow);
  EXPECT_FALSE(model("1E39", NumberTarget::double_).overflow);
  EXPECT_TRUE(model("1E309", NumberTarget::double_).overflow);
  EXPECT_EQ(model("1 2 3x", NumberTarget::double_), (Outcome{false, 0x405EC00000000000u, 5, 'X'}));
  // The second point is consumed but ends the mantissa, so the 5 is not read as a digit and
  // becomes the stop character.
  EXPECT_EQ(model("..5", NumberTarget::double_), (Outcome{false, 0, 2, '5'}));
}

}  // namespace
