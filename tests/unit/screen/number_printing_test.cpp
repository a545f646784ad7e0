// Where a printed number lands on the screen: its text and one trailing blank,
// moved to the next line first when they would not fit.
#include "screen/number_printing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/binary_formats.h"
#include "screen/text_screen.h"

namespace keldrane {
namespace {

class NumberPlacement : public ::testing::Test {
 protected:
  TextScreen screen;
  const Single twelveAndAHalf = singleFromBits(0x41480000);

  std::string cells(int row, int from, int to) const {
    return screen.rowText(row).substr(static_cast<std::size_t>(from - 1),
                                      static_cast<std::size_t>(to - from + 1));
  }
};

TEST_F(NumberPlacement, FitsInTheLastSixColumns) {
  screen.moveCursor(5, 75);
  printNumber(screen, twelveAndAHalf);
  EXPECT_EQ(cells(5, 75, 80), " 12.5 ");
  EXPECT_EQ(screen.rowText(6), std::string(80, ' '));
  EXPECT_EQ(screen.cursorPosition().row, 5);
}

TEST_F(NumberPlacement, EndsTheLineFirstWhenTheBlankWouldNotFit) {
  screen.moveCursor(5, 76);
  printNumber(screen, twelveAndAHalf);
  EXPECT_EQ(screen.rowText(5), std::string(80, ' '));
  EXPECT_EQ(cells(6, 1, 7), " 12.5  ");
  EXPECT_EQ(screen.cursorPosition(), (CursorPosition{6, 7}));
}

TEST_F(NumberPlacement, ContinuesAfterTheBlank) {
  screen.moveCursor(3, 10);
  printNumber(screen, twelveAndAHalf);
  printNumber(screen, singleFromBits(0xC18E38E5));
  EXPECT_EQ(cells(3, 10, 25), " 12.5 -17.77778 ");
  EXPECT_EQ(screen.cursorPosition(), (CursorPosition{3, 26}));
}

// The NaNs reach the screen as they are, signalling ones included: nothing on
// the way (in the browser build, a pass through JavaScript) quietens them.
TEST_F(NumberPlacement, EveryKindOfNaNArrivesWithItsOwnText) {
  const struct {
    std::uint32_t bits;
    const char* text;
  } cases[] = {
      {0x7F800001, " 1.#SNAN "}, {0x7FA00000, " 1.#SNAN "}, {0x7FBFFFFF, " 1.#SNAN "},
      {0xFF800001, "-1.#SNAN "}, {0xFFBFFFFF, "-1.#SNAN "}, {0x7FC00000, " 1.#QNAN "},
      {0x7FFFFFFF, " 1.#QNAN "}, {0xFFC00001, "-1.#QNAN "}, {0xFFC00000, "-1.#IND "},
  };
  int row = 1;
  for (const auto& c : cases) {
    screen.moveCursor(row, 1);
    printNumber(screen, singleFromBits(c.bits));
    EXPECT_EQ(cells(row, 1, static_cast<int>(std::string(c.text).size())), c.text)
        << std::hex << c.bits;
    ++row;
  }
}

TEST_F(NumberPlacement, LineEndsOnceWhenTheBlankLandsInColumnEighty) {
  screen.moveCursor(5, 75);
  printNumberLine(screen, twelveAndAHalf);
  EXPECT_EQ(cells(5, 75, 80), " 12.5 ");
  EXPECT_EQ(screen.cursorPosition(), (CursorPosition{6, 1}));
  printNumber(screen, twelveAndAHalf);
  EXPECT_EQ(cells(6, 1, 6), " 12.5 ");
}

TEST_F(NumberPlacement, LongestTextInColumnOneIsNeverPushedDown) {
  screen.moveCursor(7, 1);
  printNumberLine(screen, singleFromBits(0xFF7FFFFF));
  EXPECT_EQ(cells(7, 1, 14), "-3.402823E+38 ");
  EXPECT_EQ(screen.cursorPosition(), (CursorPosition{8, 1}));
}

}  // namespace
}  // namespace keldrane
