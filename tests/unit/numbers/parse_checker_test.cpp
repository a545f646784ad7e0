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
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "../../checkers/parse_model.h"
#include "numbers/number_parse.h"
#include "runtime/run_time_error.h"

namespace {

using keldrane::NumberTarget;

using namespace keldrane::checkers;

// ---- texts ----------------------------------------------------------------------

class TextMaker {
 public:
  explicit TextMaker(std::uint64_t seed) : random_(seed) {}

  std::string next() {
    std::string text;
    repeat(below(3), [&] { text += pick(" \t\n"); });
    if (chance(12)) {
      based(text);
      return text;
    }
    if (chance(10)) {
      wholeNumber(text);
      return text;
    }
    if (chance(10)) text += '\r';
    if (chance(50)) text += pick("+-");
    if (chance(30)) {
      boundaryDigits(text);
    } else {
      mantissa(text);
      if (chance(75)) exponent(text);
    }
    if (chance(50)) text += pick(",.!#xEe+-K C\r\t%&@");
    if (chance(10)) text += std::to_string(below(100));
    return text;
  }

 private:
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

  // "&", "&H" or "&O" in either case, perhaps a sign, digits of any base,
  // perhaps a suffix and more.
  void based(std::string& text) {
    text += '&';
    if (chance(80)) text += pick("HhOo");
    if (chance(15)) text += pick("+- ");
    const char* digitsOf = chance(70) ? "0123456789ABCDEFabcdef" : "01234567";
    std::size_t count = chance(10) ? 9 + below(6) : below(9);
    if (chance(30)) text += 'F';
    repeat(count, [&] { text += pick(digitsOf); });
    if (chance(50)) text += pick("%&!#@ G,8");
    if (chance(20)) text += pick("%& 1");
  }

  // An integer of any size, for the suffixes that ask for an integral form.
  void wholeNumber(std::string& text) {
    if (chance(40)) text += pick("+-");
    std::size_t count = 1 + below(chance(20) ? 25 : 11);
    repeat(count, [&] { text += static_cast<char>('0' + below(10)); });
    if (chance(15)) {
      text += '.';
      repeat(below(6), [&] { text += static_cast<char>('0' + below(10)); });
    }
    if (chance(20)) text += ' ';
    if (chance(85)) text += pick("%&@!#");
    if (chance(20)) text += pick(" ,x1");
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
    long value = chance(20) ? static_cast<long>(below(800)) - 400
                            : kTargets[below(std::size(kTargets))] - static_cast<long>(below(25));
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
      std::uint64_t bits = kDoubles[below(std::size(kDoubles))] + below(3) - 1;
      bits = std::clamp<std::uint64_t>(bits, 1, 0x7FEFFFFFFFFFFFFFu);
      value = std::bit_cast<double>(bits);
      ulp = std::ldexp(1.0L, std::max(static_cast<int>(bits >> 52), 1) - 1075);
    } else {
      std::uint32_t bits =
          kSingles[below(std::size(kSingles))] + static_cast<std::uint32_t>(below(3)) - 1;
      bits = std::clamp<std::uint32_t>(bits, 1, 0x7F7FFFFFu);
      value = std::bit_cast<float>(bits);
      ulp = std::ldexp(1.0L, std::max(static_cast<int>(bits >> 23), 1) - 150);
    }
    if (chance(50)) value += ulp / 2;  // the midpoint to the next one up
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*Le", static_cast<int>(8 + below(25)), value);
    std::string expansion = buffer;
    if (chance(30)) {
      // Nudge the last mantissa digit to land on either side of the edge.
      std::size_t e = expansion.find('e');
      char& last = expansion[e - 1];
      last = static_cast<char>(chance(50) ? (last == '9' ? '8' : last + 1)
                                          : (last == '0' ? '1' : last - 1));
    }
    text += expansion;
  }

  std::mt19937_64 random_;
};

// ---- the comparison -------------------------------------------------------------

FullOutcome implementation(const std::string& text, NumberTarget target) {
  try {
    keldrane::ParsedNumber parsed = keldrane::parseNumber(text, 0, target);
    std::uint64_t bits = target == NumberTarget::double_
                             ? std::bit_cast<std::uint64_t>(parsed.value)
                             : std::bit_cast<std::uint32_t>(parsed.asSingle());
    return {0, bits, parsed.end, parsed.stopChar};
  } catch (const keldrane::RunTimeError& error) {
    return {error.number(), 0, 0, 0};
  }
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

// 150,000 texts in the regular suite; KELDRANE_PARSE_CHECK_TEXTS=N asks for N
// (for example 10000000 for a long run), KELDRANE_PARSE_CHECK_SEED for
// another sequence.
TEST(ParseChecker, AgreesWithTheExactModelOnRandomTexts) {
  const char* asked = std::getenv("KELDRANE_PARSE_CHECK_TEXTS");
  const long texts = asked != nullptr ? std::strtol(asked, nullptr, 10) : 150000;
  const char* seed = std::getenv("KELDRANE_PARSE_CHECK_SEED");
  TextMaker maker(seed != nullptr ? std::strtoull(seed, nullptr, 10) : 0x5EED1234ABCDull);
  long differences = 0;
  long overflows = 0;
  long mismatches = 0;
  long subnormals = 0;
  long based = 0;
  for (long i = 0; i < texts; ++i) {
    std::string text = maker.next();
    based +=
        text.find('&') != std::string::npos && text.find_first_not_of(" \t\n") == text.find('&');
    for (NumberTarget target : {NumberTarget::double_, NumberTarget::single}) {
      FullOutcome expected = fullModel(text, target);
      FullOutcome actual = implementation(text, target);
      overflows += expected.error == kOverflowError;
      mismatches += expected.error == kTypeMismatchError;
      if (expected.error == 0 && target == NumberTarget::double_ && expected.bits != 0 &&
          (expected.bits & 0x7FF0000000000000u) == 0) {
        ++subnormals;
      }
      if (expected == actual) continue;
      if (++differences <= 20) {
        ADD_FAILURE() << "\"" << visible(text) << "\" target "
                      << (target == NumberTarget::single ? "Single" : "double") << std::hex
                      << ": model " << std::dec << expected.error << " " << std::hex
                      << expected.bits << " end " << std::dec << expected.end << " stop "
                      << expected.stopChar << ", parseNumber " << actual.error << " " << std::hex
                      << actual.bits << " end " << std::dec << actual.end << " stop "
                      << actual.stopChar;
      }
    }
  }
  std::printf(
      "%ld texts, both targets: %ld differences, %ld overflows, %ld type mismatches, %ld "
      "subnormal doubles, %ld based texts\n",
      texts, differences, overflows, mismatches, subnormals, based);
  EXPECT_EQ(differences, 0);
  // The texts must reach the edges they were made for.
  EXPECT_GT(overflows, texts / 100);
  EXPECT_GT(mismatches, texts / 100);
  EXPECT_GT(subnormals, texts / 400);
  EXPECT_GT(based, texts / 20);
}

// The model itself, on cases whose results are known independently.
TEST(ParseChecker, ModelReproducesKnownResults) {
  EXPECT_EQ(model("273.15", NumberTarget::single).bits, 0x43889333u);
  EXPECT_EQ(model("0.1", NumberTarget::single).bits, 0x3DCCCCCDu);
  EXPECT_EQ(model("0.1", NumberTarget::double_).bits, 0x3FB999999999999Au);
  EXPECT_EQ(model("-1E-400", NumberTarget::double_).bits, 0x8000000000000000u);
  EXPECT_EQ(model("4.9406564584124654E-324", NumberTarget::double_).bits, 1u);
  EXPECT_TRUE(model("1E39", NumberTarget::single).overflow);
  EXPECT_FALSE(model("1E39", NumberTarget::double_).overflow);
  EXPECT_TRUE(model("1E309", NumberTarget::double_).overflow);
  EXPECT_EQ(model("1 2 3x", NumberTarget::double_), (Outcome{false, 0x405EC00000000000u, 5, 'X'}));
  EXPECT_EQ(model("..5", NumberTarget::double_), (Outcome{false, 0, 2, '5'}));
  // The whole reading: based forms and the suffixes that ask for a form.
  const auto bitsOf = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  EXPECT_EQ(fullModel("&HFFFF", NumberTarget::double_), (FullOutcome{0, bitsOf(-1), 6, 0}));
  EXPECT_EQ(fullModel("&HFFFF&", NumberTarget::double_), (FullOutcome{0, bitsOf(65535), 7, 0}));
  EXPECT_EQ(fullModel("&H-FFFF8000", NumberTarget::double_),
            (FullOutcome{0, bitsOf(32768), 11, 0}));
  EXPECT_EQ(fullModel("&18", NumberTarget::double_), (FullOutcome{0, bitsOf(1), 2, '8'}));
  EXPECT_EQ(fullModel("& H1", NumberTarget::double_), (FullOutcome{0, 0, 1, 'H'}));
  EXPECT_EQ(fullModel("&H10000%", NumberTarget::double_).error, kTypeMismatchError);
  EXPECT_EQ(fullModel("12 %", NumberTarget::double_), (FullOutcome{0, bitsOf(12), 4, 0}));
  EXPECT_EQ(fullModel("40000%", NumberTarget::double_).error, kTypeMismatchError);
  EXPECT_EQ(fullModel("1E2%", NumberTarget::double_).error, kTypeMismatchError);
  EXPECT_EQ(fullModel("3000000000&", NumberTarget::double_).error, kTypeMismatchError);
  EXPECT_EQ(fullModel("1.2345@", NumberTarget::double_), (FullOutcome{0, bitsOf(1.2345), 7, 0}));
  EXPECT_EQ(fullModel("1.23456@", NumberTarget::double_).error, kTypeMismatchError);
  EXPECT_EQ(fullModel("-922337203685477.5808@", NumberTarget::double_).error, 0);
  EXPECT_EQ(fullModel("922337203685477.5808@", NumberTarget::double_).error, kTypeMismatchError);
}

}  // namespace
