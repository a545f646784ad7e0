/*
 * Checks how texts are ordered and how repeated-character texts are built, comparing signs in both
 * directions for the one and results or raised error numbers for the other.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include "support/run_time_errors.h"

namespace keldrane {
namespace {

// Sets the bytes by index so that zero bytes keep their place; a plain string literal would end at
// the first one.
Text two(int first, int second) {
  Text text(2, '\0');
  text[0] = static_cast<char>(first);
  text[1] = static_cast<char>(second);
  return text;
}

// ---- compareText

struct CompareCase {
  Text a;
  Text b;
  int order;  // the sign of the result
};

const CompareCase kCompareCases[] = {
    {"4", "4", 0},       {"4", "44", -1}, {"4", " 4", 1},      {"4", two(0, '4'), 1},
    {"4", two(0, 0), 1}, {"f", "F", 1},   {"a", "A", 1},       {"0", "0 ", -1},
    {"", "", 0},         {"", "4", -1},   {"", two(0, 0), -1}, {"\x80", "z", 1},
    {"\xFF", "\x7F", 1}, {"ab", "b", -1}, {"abc", "abd", -1},  {two(0, 59), two(0, 60), -1},
};

int sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(CompareTextTest, ComparesUnsignedBytesThenLengths) {
  for (const CompareCase& c : kCompareCases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.a << "\" vs \"" << c.b << "\"");
    EXPECT_EQ(sign(compareText(c.a, c.b)), c.order);
    // Swapping the operands must flip the sign, and equal texts stay at 0.
    EXPECT_EQ(sign(compareText(c.b, c.a)), -c.order);
  }
}

// ---- repeatChar

TEST(RepeatCharTest, BuildsRepeatedTextsAndRefusesBadArguments) {
  EXPECT_EQ(repeatChar(80, "#"), Text(80, '#'));
  EXPECT_EQ(repeatChar(3, "*-"), "***");
  EXPECT_EQ(repeatChar(0, "#"), "");
  EXPECT_EQ(errorNumberOf([] { repeatChar(5, ""); }), 5);
  // An empty text is refused even when the count is 0 and nothing would be built.
  EXPECT_EQ(errorNumberOf([] { repeatChar(0, ""); }), 5);
  EXPECT_EQ(errorNumberOf([] { repeatChar(-1, "#"); }), 5);
}

}  // namespace
}  // namespace keldrane
