/*
 * Checks the opening menu of the real program as it stands on a terminal screen. The fixture
 * starts a session for each test and hands it over only once the menu is shown and output has
 * settled, so the tests can read cells without waiting. Some tests only read the screen; others
 * send keys and compare what follows.
 */
#include <gtest/gtest.h>

#include "menu_table.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

std::vector<std::string> screenRows(const TerminalSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(session.rowText(row));
  return rows;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running against a screen without its menu.
    ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); })) << session.rawOutput();
    session.settle();
  }
  TerminalSession session;
};

TEST_F(MenuTest, ShowsTheMenuTextAtItsRowsAndColumns) {
  for (const MenuLine& line : kMenuLines) {
    std::string expected = line.text;
    EXPECT_EQ(session.textAt(line.row, line.column, static_cast<int>(expected.size())), expected)
        << "row " << line.row;
    // The cells between the frame and the text must be blank: text at column 10 leaves columns 2
    // to 9, which is 10 - 2 = 8 cells.
    EXPECT_EQ(session.textAt(line.row, 2, line.column - 2),
              std::string(static_cast<std::size_t>(line.column - 2), ' '))
        << "row " << line.row;
  }
  // The notice on row 5 is a short line that ends before the frame.
  std::string notice = session.textAt(kMenuNotice.row, kMenuNotice.column, 80 - kMenuNotice.column);
  EXPECT_NE(notice.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(session.textAt(kMenuNotice.row, 79, 1), " ");
  // 78 cells from column 2 reach column 79, leaving out the frame's own cells at 1 and 80.
  for (int row : {2, 4, 6, 8, 10, 16, 17, 18, 19, 21, 22}) {
    EXPECT_EQ(session.textAt(row, 2, 78), std::string(78, ' ')) << "row " << row;
  }
}

TEST_F(MenuTest, FramesTheScreenWithHashesAndLeavesRowsBelowEmpty) {
  EXPECT_EQ(session.rowText(1), std::string(80, '#'));
  EXPECT_EQ(session.rowText(23), std::string(80, '#'));
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(session.textAt(row, 1, 1), "#") << "row " << row;
    EXPECT_EQ(session.textAt(row, 80, 1), "#") << "row " << row;
  }
  EXPECT_EQ(session.rowText(24), std::string(80, ' '));
  EXPECT_EQ(session.rowText(25), std::string(80, ' '));
}

TEST_F(MenuTest, EveryWrittenCellIsBrightWhiteOnBlackAndNoCursorShows) {
  for (auto [row, column] : nonBlankCells(session)) {
    ScreenCell cell = session.cell(row, column);
    EXPECT_EQ(cell.foreground, 15) << row << "," << column;
    EXPECT_EQ(cell.background, 0) << row << "," << column;
    EXPECT_FALSE(cell.blink);
  }
  EXPECT_FALSE(session.cursor().visible);
}

TEST_F(MenuTest, KeysThatAreNoChoiceChangeNothing) {
  std::vector<std::string> before = screenRows(session);
  for (std::string key : {"1", "2", "3", "6", "a", "Z", "\r", " ", "$", "\x1b[A"}) {
    session.send(key);
  }
  // The comparison proves something only if a late reaction has had time to reach the screen,
  // hence the explicit 300 ms.
  session.settle(300ms);
  EXPECT_EQ(screenRows(session), before);
  EXPECT_TRUE(session.running());
  EXPECT_FALSE(session.cursor().visible);
}

TEST_F(MenuTest, ZeroClearsTheScreenEndsWithStatusZeroAndRestoresTheTerminal) {
  session.send("0");
  std::optional<int> status = session.waitForExit();
  // Without an exit status there is nothing to dereference below, so the test must stop here.
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(nonBlankCells(session).empty());
  EXPECT_TRUE(session.cursor().visible);
  EXPECT_EQ(session.cursor().row, 1);
  EXPECT_EQ(session.cursor().column, 1);
  expectModesRestored(session);
}

}  // namespace
}  // namespace keldrane::e2e
