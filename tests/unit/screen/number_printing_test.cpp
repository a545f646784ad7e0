// Where a printed number lands on the screen: its text and one trailing blank,
// moved to the next line first when they would not fit.
#include "screen/number_printing.h"

#include <gtest/gtest.h>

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
