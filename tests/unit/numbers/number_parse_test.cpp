/*
 * Checks how a number is read from the front of a text: its value, where reading ended and which
 * character stopped it. Tables of cases, each run through one call of parseNumber, cover decimal
 * forms, hexadecimal and octal ones, type suffixes, narrowing to Single and the errors. The later
 * tests chain calls from one position to the next, probe the length limit and cover leadingValue,
 * which gives just the value. The tables compare values by their bits, so the sign of a zero and
 * the last place count.
 */
#include "numbers/number_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// end is the index where reading stopped. stopChar is the next character that is not skipped as a
// blank, in upper case, or 0 when the text is used up. The two can lie apart: "&H1 F" ends at 3,
// on the blank, yet reports 'F'.
struct DoubleCase {
  Text text;
  std::uint64_t bits;  // of the double delivered
  std::size_t end;
  std::uint8_t stopChar;
};

struct SingleCase {
  Text text;
  std::uint32_t bits;  // of the Single delivered
  std::size_t end;
  std::uint8_t stopChar;
};

// The target is part of the case because it can decide the outcome: "1E39" is a valid double but
// overflows as a Single.
struct ErrorCase {
  Text text;
  NumberTarget target;
  int number;
};

constexpr std::uint64_t kPlusZero = 0;
// Compares equal to plus zero as a double, so only the bits tell the two apart.
constexpr std::uint64_t kMinusZero = 0x8000000000000000u;

// The parameter is a double so that a case can write bitsOf(12) and get the encoding of 12.0.
std::uint64_t bitsOf(double value) {
  return bitsOfDouble(value);
}

// Reads from position 0 with a double as target. Comparing bits rather than values keeps -0 apart
// from 0.
void expectDouble(const DoubleCase& c) {
  SCOPED_TRACE("text \"" + c.text + "\"");
  ParsedNumber parsed = parseNumber(c.text, 0, NumberTarget::double_);
  EXPECT_EQ(bitsOfDouble(parsed.value), c.bits) << std::hexfloat << parsed.value;
  EXPECT_EQ(parsed.end, c.end);
  EXPECT_EQ(parsed.stopChar, c.stopChar);
}

// A text without digits is no error. It gives plus zero, and what looks like part of a number is
// still consumed, so "E5" ends at 2 and "..E5" at 4, while the second sign of "--5" stops the
// reading at 1. A minus is dropped when the digits are all zero, as in "-0.000E-7".
TEST(ParseNumberDecimal, TextsWithoutANumberReadAsZero) {
  const std::vector<DoubleCase> cases = {
      {"", kPlusZero, 0, 0},      {"   ", kPlusZero, 3, 0},       {"\t\n ", kPlusZero, 3, 0},
      {"abc", kPlusZero, 0, 'A'}, {"-", kPlusZero, 1, 0},         {"+", kPlusZero, 1, 0},
      {".", kPlusZero, 1, 0},     {"-.", kPlusZero, 2, 0},        {"E5", kPlusZero, 2, 0},
      {"-0", kPlusZero, 2, 0},    {"-0.000E-7", kPlusZero, 9, 0}, {"--5", kPlusZero, 1, '-'},
      {"..5", kPlusZero, 2, '5'}, {"..E5", kPlusZero, 4, 0},      {",", kPlusZero, 0, ','},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// A comma is no decimal point, so "1,5" gives 1. A second point or a second exponent sign ends the
// number too: "5E+-3" ends at 3 with an empty exponent and stays 5. Blanks before the stopping
// character are already consumed, so "12 abc" ends at 3, not 2.
TEST(ParseNumberDecimal, NumberEndsAtFirstCharacterThatDoesNotFit) {
  const std::vector<DoubleCase> cases = {
      {"12abc", bitsOf(12), 2, 'A'},   {"12 abc", bitsOf(12), 3, 'A'},
      {"1,5", bitsOf(1), 1, ','},      {"1.2.3", bitsOf(1.2), 3, '.'},
      {"1.2 .3", bitsOf(1.2), 4, '.'}, {"100F", bitsOf(100), 3, 'F'},
      {"1E2C", bitsOf(100), 3, 'C'},   {"-40F", bitsOf(-40), 3, 'F'},
      {"2e3k", bitsOf(2000), 3, 'K'},  {"5E+-3", bitsOf(5), 3, '-'},
      {"7-", bitsOf(7), 1, '-'},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// Blanks may separate the sign, the digits, the exponent letter and its digits: " - 1 2.5 e 1"
// reads as -12.5E1 = -125.
TEST(ParseNumberDecimal, BlanksAreSkippedInsideTheNumber) {
  const std::vector<DoubleCase> cases = {
      {"1 2 3", bitsOf(123), 5, 0},
      {"1 000", bitsOf(1000), 5, 0},
      {" - 1 2.5 e 1", bitsOf(-125), 12, 0},
      {"\t1\t2\n", bitsOf(12), 5, 0},
      // A carriage return is a blank inside a decimal number but not before it
      // nor for the stop character.
      {"\r5", bitsOf(5), 2, 0},
      {"12\r", bitsOf(12), 3, 0},
      {"12 \r x", bitsOf(12), 5, 'X'},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// E and D work alike, in either case. A letter with no digits after it is still consumed and
// leaves the value as it is, so "5E" is 5 and ends at 2, not 1.
TEST(ParseNumberDecimal, ExponentLetterAlwaysOpensAnExponentPart) {
  const std::vector<DoubleCase> cases = {
      {"5E", bitsOf(5), 2, 0},       {"5E+", bitsOf(5), 3, 0},
      {"5D", bitsOf(5), 2, 0},       {"5e-", bitsOf(5), 3, 0},
      {"1D3", bitsOf(1000), 3, 0},   {"1d-3", bitsOf(0.001), 4, 0},
      {"1.5E+2", bitsOf(150), 6, 0}, {".5e1", bitsOf(5), 4, 0},
      {"5.", bitsOf(5), 2, 0},       {"0.05", bitsOf(0.05), 4, 0},
      {"1E-06", bitsOf(1e-6), 5, 0}, {"12345.678", bitsOf(12345.678), 9, 0},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// The twentieth digit is dropped, not rounded: the first case becomes 1234567890123456789 x 10,
// ending in 890. Leading zeros do not use up the nineteen places, or the last case would lose its
// 12.
TEST(ParseNumberDecimal, KeepsNineteenDigitsWithoutRounding) {
  const std::vector<DoubleCase> cases = {
      {"12345678901234567899", bitsOf(12345678901234567890.0), 20, 0},
      // 2^53 + 1 lies halfway between two doubles and goes to the even one; the
      // digits after the nineteenth would have lifted it above the midpoint.
      {"9007199254740993", bitsOf(9007199254740992.0), 16, 0},
      {"9007199254740993.0001", bitsOf(9007199254740992.0), 21, 0},
      {"9007199254740993.001", bitsOf(9007199254740994.0), 20, 0},
      // Dropped digits before the point still count for the place of the point.
      {"123456789012345678901234", bitsOf(1234567890123456789e5), 24, 0},
      {"000000000000000000000000000012", bitsOf(12), 30, 0},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// 1.7976931348623158E308 is above the largest double but below the halfway point to the next step,
// so it rounds down instead of overflowing. A nonzero number that underflows keeps its sign:
// "-1E-400" gives minus zero, unlike a written "-0".
TEST(ParseNumberDecimal, ExtremeMagnitudes) {
  const std::vector<DoubleCase> cases = {
      {"1E39", bitsOf(1e39), 4, 0},
      {"1.7976931348623157E308", 0x7FEFFFFFFFFFFFFFu, 22, 0},
      {"1.7976931348623158E308", 0x7FEFFFFFFFFFFFFFu, 22, 0},
      {"2.2250738585072014E-308", 0x0010000000000000u, 23, 0},
      {"4.9406564584124654E-324", 0x0000000000000001u, 23, 0},
      {"1E-46", bitsOf(1e-46), 5, 0},
      {"-1E-400", kMinusZero, 7, 0},
      {"1E-99999", kPlusZero, 8, 0},
      // Saturated exponent and the limit on N still leave 10^-346 representable
      // in Extended: the double underflows to zero silently.
      {"1E-32768", kPlusZero, 8, 0},
      {"1" + std::string(200, '0') + "E-200", bitsOf(1), 206, 0},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// Without a letter after the '&' the digits are octal, so "&18" stops at the 8. A blank ends these
// numbers, where a decimal one would go on: "&H1 F" is 1, not 31, and "&H1F !" ends before its
// '!'.
TEST(ParseNumberBased, HexadecimalAndOctalForms) {
  const std::vector<DoubleCase> cases = {
      {"&H1F", bitsOf(31), 4, 0},     {"&h1f", bitsOf(31), 4, 0},    {"&O17", bitsOf(15), 4, 0},
      {"&o17", bitsOf(15), 4, 0},     {"&17", bitsOf(15), 3, 0},     {"&18", bitsOf(1), 2, '8'},
      {"&H", kPlusZero, 2, 0},        {"&", kPlusZero, 1, 0},        {"& H1", kPlusZero, 1, 'H'},
      {"&H1F !", bitsOf(31), 4, '!'}, {"&H1 F", bitsOf(1), 3, 'F'},  {"&HG", kPlusZero, 2, 'G'},
      {"&H-", kPlusZero, 3, 0},       {"&H1\r", bitsOf(1), 3, '\r'}, {"  &H+1F", bitsOf(31), 7, 0},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// Unsigned texts from 8000 to FFFF read as 16-bit signed values, so "&HFFFF" is -1, unless a
// trailing '&' keeps 65535. Larger ones read as 32-bit signed values. A minus negates within 32
// bits: "&H-FFFFFFFF" is 1, and "&H-80000000" wraps to itself. The negated result is not read as
// 16 bits again, so "&H-FFFF8000" is 32768.
TEST(ParseNumberBased, SignedAnd16BitReadings) {
  const std::vector<DoubleCase> cases = {
      {"&H-1", bitsOf(-1), 4, 0},
      {"&H-FFFFFFFF", bitsOf(1), 11, 0},
      {"&HFFFF", bitsOf(-1), 6, 0},
      {"&H8000", bitsOf(-32768), 6, 0},
      {"&H7FFF", bitsOf(32767), 6, 0},
      {"&HFFFF&", bitsOf(65535), 7, 0},
      {"&H10000", bitsOf(65536), 7, 0},
      {"&HFFFFFFFF", bitsOf(-1), 10, 0},
      {"&H7FFFFFFF", bitsOf(2147483647), 10, 0},
      {"&H80000000", bitsOf(-2147483648.0), 10, 0},
      {"&H-80000000", bitsOf(-2147483648.0), 11, 0},
      {"&H-FFFF8000", bitsOf(32768), 11, 0},
      {"&O177777", bitsOf(-1), 8, 0},
      {"&O37777777777", bitsOf(-1), 13, 0},
      // A digit that carries past 32 bits is consumed and ends the number; the
      // low 32 bits remain.
      {"&H123456789", bitsOf(0x23456789), 11, 0},
      {"&H1234567890", bitsOf(0x23456789), 11, '0'},
      {"&O40000000000", kPlusZero, 13, 0},
      {"&H-123456789", bitsOf(-0x23456789), 12, 0},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// After a decimal number, blanks may come before the suffix. A suffix with no number before it
// gives zero, as in "%" and "&H%". The '@' takes four places after the point and the range of a
// 64-bit count of ten-thousandths: its limits here are (2^63 - 1) / 10000 and -2^63 / 10000.
TEST(ParseNumberSuffix, AcceptedSuffixesAreConsumed) {
  const std::vector<DoubleCase> cases = {
      {"12 !", bitsOf(12), 4, 0},
      {"12#x", bitsOf(12), 3, 'X'},
      {"1.5!", bitsOf(1.5), 4, 0},
      {"1E300#", bitsOf(1e300), 6, 0},
      {"12%", bitsOf(12), 3, 0},
      {"-32768%", bitsOf(-32768), 7, 0},
      {"12 %", bitsOf(12), 4, 0},
      {"%", kPlusZero, 1, 0},
      {"2147483647&", bitsOf(2147483647), 11, 0},
      {"-2147483648&", bitsOf(-2147483648.0), 12, 0},
      {"&HFFFF%", bitsOf(-1), 7, 0},
      {"&H-8000%", bitsOf(-32768), 8, 0},
      {"&H%", kPlusZero, 3, 0},
      {"&H10000&", bitsOf(65536), 8, 0},
      {"&H1F!", bitsOf(31), 5, 0},
      {"&HFFFF#", bitsOf(-1), 7, 0},
      {"12.3456@", bitsOf(12.3456), 8, 0},
      {"-5@", bitsOf(-5), 3, 0},
      {"@", kPlusZero, 1, 0},
      {"922337203685477.5807@", bitsOf(922337203685477.5807), 21, 0},
      {"-922337203685477.5808@", bitsOf(-922337203685477.5808), 22, 0},
      {"&HFFFF@", bitsOf(-1), 7, 0},
      {"&HFFFFFFFF@", bitsOf(-1), 11, 0},
  };
  for (const DoubleCase& c : cases) expectDouble(c);
}

// The value is rounded to a double first, so a surplus must survive that step to break a tie
// between Singles. Near 2^24 doubles are about 4E-9 apart, so the last digit of
// "16777217.00000001" still counts.
TEST(ParseNumberSingle, RoundsTheDoubleToTheNearestSingle) {
  const std::vector<SingleCase> cases = {
      {"273.15", 0x43889333u, 6, 0},  // 273.149993896484375
      {"0.1", 0x3DCCCCCDu, 3, 0},     // 0.100000001490116119384765625
      {"2147483647&", 0x4F000000u, 11, 0},
      {"3.4028235E38", 0x7F7FFFFFu, 12, 0},
      {"1.17549435E-38", 0x00800000u, 14, 0},
      {"1E-40", 0x000116C2u, 5, 0},
      {"1E-45", 0x00000001u, 5, 0},
      {"1E-46", 0x00000000u, 5, 0},
      {"-1E-46", 0x80000000u, 6, 0},
      {"1E-400", 0x00000000u, 6, 0},
      {"&HFFFF", 0xBF800000u, 6, 0},
      {"12abc", 0x41400000u, 2, 'A'},
      // 2^24 + 1 and 2^24 + 3 lie halfway between two Singles, and go to the
      // even one; a little above the midpoint goes up.
      {"16777217.0", 0x4B800000u, 10, 0},
      {"-16777219.0", 0xCB800002u, 11, 0},
      {"16777217.00000001", 0x4B800001u, 17, 0},
      {"1677721.7E1", 0x4B800000u, 11, 0},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    ParsedNumber parsed = parseNumber(c.text, 0, NumberTarget::single);
    EXPECT_EQ(bitsOfSingle(parsed.asSingle()), c.bits);
    // For a Single target, value already holds the narrowed number, not the double it came from.
    EXPECT_EQ(static_cast<double>(parsed.asSingle()), parsed.value);
    EXPECT_EQ(parsed.end, c.end);
    EXPECT_EQ(parsed.stopChar, c.stopChar);
  }
}

// The mixed cases fix the order of the checks: overflow of the double, then the suffix, then the
// range of a Single. A '%' takes plain digits only, so "12.%" and "1E2%" fail although their
// values are whole. A sign without digits fails as well, while a bare "%" reads as zero.
TEST(ParseNumberErrors, OverflowAndTypeMismatch) {
  // 922337203685477.5807 and 922337203685477.5808 round to the same double, so the limit of '@'
  // cannot be checked on the converted value.
  const std::vector<ErrorCase> cases = {
      {"1E39", NumberTarget::single, ErrorNumber::overflow},
      {"-1E39", NumberTarget::single, ErrorNumber::overflow},
      {"3.4028236E38", NumberTarget::single, ErrorNumber::overflow},
      {"1E309", NumberTarget::single, ErrorNumber::overflow},
      {"1E309", NumberTarget::double_, ErrorNumber::overflow},
      {"-1E309", NumberTarget::double_, ErrorNumber::overflow},
      {"1.7976931348623159E308", NumberTarget::double_, ErrorNumber::overflow},
      {"1E99999", NumberTarget::double_, ErrorNumber::overflow},
      {"1E309%", NumberTarget::double_, ErrorNumber::overflow},    // the value comes first
      {"1E39%", NumberTarget::single, ErrorNumber::typeMismatch},  // the suffix comes first
      {"40000%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"-32769%", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"1.5%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"1E2%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"12.%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"-%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"3000000000&", NumberTarget::single, ErrorNumber::typeMismatch},
      {"2147483648&", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"&H10000%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"&H-%", NumberTarget::single, ErrorNumber::typeMismatch},
      {"&H-&", NumberTarget::single, ErrorNumber::typeMismatch},
      {"&H80000000&", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"&HFFFFFFFF%", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"&H123456789&", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"1.23456@", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"1E2@", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"922337203685477.5808@", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"-922337203685477.5809@", NumberTarget::double_, ErrorNumber::typeMismatch},
      {"12345678901234567890@", NumberTarget::double_, ErrorNumber::typeMismatch},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    try {
      parseNumber(c.text, 0, c.target);
      // Reached only when the call returns normally. The failure does not end the test, so one run
      // reports each wrong case.
      ADD_FAILURE() << "no error raised";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), c.number);
    }
  }
}

TEST(ParseNumberErrors, CarryTheCallersPlace) {
  // Taken on a line of its own, so it differs from the location of the calls below. The errors
  // must carry the place passed in, not that of the call.
  const std::source_location here = std::source_location::current();
  for (const Text& text : {Text("1E39"), Text("40000%")}) {
    try {
      parseNumber(text, 0, NumberTarget::single, here);
      ADD_FAILURE() << text;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.place(), placeOf(here)) << text;
    }
  }
  try {
    leadingValue("1E309", here);
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), ErrorNumber::overflow);
    EXPECT_EQ(error.place(), placeOf(here));
  }
}

TEST(ParseNumberPosition, ListReaderContinuesAfterTheStopChar) {
  const Text line = "1,  -2.5E1 ,&H10,7";
  std::vector<double> values;
  std::size_t position = 0;
  for (;;) {
    ParsedNumber parsed = parseNumber(line, position, NumberTarget::single);
    values.push_back(parsed.value);
    if (parsed.stopChar != ',') break;
    // The search starts at end because a blank may lie between it and the comma, as after a
    // hexadecimal number; a stopChar of ',' means there is one to find. The second number starts
    // at 2 and ends at 11, on its comma, so the third starts at 12.
    position = line.find(',', parsed.end) + 1;
  }
  EXPECT_EQ(values, (std::vector<double>{1, -25, 16, 7}));
  // A start beyond the end of the text reads like an empty text and raises nothing.
  ParsedNumber past = parseNumber("12", 5, NumberTarget::double_);
  EXPECT_EQ(bitsOfDouble(past.value), kPlusZero);
  EXPECT_EQ(past.stopChar, 0);
}

TEST(ParseNumberPosition, ScanWindowOf255Characters) {
  // Leading blanks do not count; the 256th character of the number reads as the end.
  DoubleCase ones{std::string(10, ' ') + std::string(255, '1') + "2", 0, 265, '2'};
  ParsedNumber parsed = parseNumber(ones.text, 0, NumberTarget::double_);
  EXPECT_EQ(parsed.end, ones.end);
  EXPECT_EQ(parsed.stopChar, ones.stopChar);
  EXPECT_EQ(parsed.value, parseNumber(std::string(255, '1'), 0, NumberTarget::double_).value);

  // Blanks inside the number count towards the window. After 254 of them the 7 is the 256th
  // character and only stops the number; with one blank fewer it is the 255th and gives 57.
  expectDouble({"5" + std::string(254, ' ') + "7", bitsOf(5), 255, '7'});
  expectDouble({"5" + std::string(253, ' ') + "7", bitsOf(57), 255, 0});
  // The count starts after "&H", so the window ends at 2 + 255 = 257.
  expectDouble({"&H" + std::string(255, '0') + "1", kPlusZero, 257, '1'});
  expectDouble({"&H" + std::string(254, '0') + "1", bitsOf(1), 257, 0});
  // A suffix beyond the window is not seen.
  const Text digits = "1" + std::string(254, '0');
  // The '%' is the 256th character. Were it read as a suffix, so large a value would raise a type
  // mismatch.
  expectDouble(
      {digits + "%", bitsOf(parseNumber(digits, 0, NumberTarget::double_).value), 255, '%'});
}

// Text after the number is ignored, and "1E39K" passes because nothing is narrowed to a Single. A
// suffix is still checked, so "40000%" raises an error.
TEST(LeadingValue, ReadsTheNumberAtTheStartAsADouble) {
  EXPECT_EQ(leadingValue("212F"), 212.0);
  EXPECT_EQ(leadingValue("-40 C"), -40.0);
  EXPECT_EQ(leadingValue("  100,C"), 100.0);
  EXPECT_EQ(leadingValue("1E39K"), 1e39);
  EXPECT_EQ(bitsOfDouble(leadingValue("273.15")), bitsOfDouble(273.15));
  EXPECT_EQ(leadingValue("K"), 0.0);
  EXPECT_THROW(leadingValue("40000%"), RunTimeError);
}

}  // namespace
}  // namespace keldrane
