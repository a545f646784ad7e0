#include "app/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "console/console.h"
#include "headless_host.h"
#include "menu_table.h"
#include "runtime/program_end.h"

namespace keldrane {
namespace {

using Headless = HeadlessConsole;

// Runs the menu until the scripted keys run out; the end of the keys ends the
// program where it polls, with the screen as the menu left it.
int runMenuUntilKeysRunOut(Headless& headless) {
  try {
    MainMenu(headless.console);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}

std::string framed(int column, const std::string& text) {
  std::string row = "#" + std::string(78, ' ') + "#";
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

TEST(MainMenu, DrawsTheMenuInsideTheFrameRowByRow) {
  Headless headless;
  EXPECT_EQ(runMenuUntilKeysRunOut(headless), 0);
  const std::string hashes(80, '#');
  std::vector<std::string> expected(25, framed(1, "#"));
  expected[0] = hashes;
  for (const MenuLine& line : kMenuLines) {
    expected[static_cast<std::size_t>(line.row - 1)] = framed(line.column, line.text);
  }
  expected[static_cast<std::size_t>(kMenuNotice.row - 1)] =
      framed(kMenuNotice.column, kMenuNotice.text);
  expected[22] = hashes;
  expected[23] = std::string(80, ' ');
  expected[24] = std::string(80, ' ');
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(headless.screen.rowText(row), expected[static_cast<std::size_t>(row - 1)])
        << "row " << row;
  }
}

TEST(MainMenu, EveryCellIsBrightWhiteOnBlackAndTheCursorHidden) {
  Headless headless;
  runMenuUntilKeysRunOut(headless);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(headless.screen.cell(row, column).attribute, 0x0F) << row << "," << column;
    }
  }
  EXPECT_EQ(headless.screen.cursorView().shape, CursorShape::hidden);
  // The frame's last line end leaves the cursor at row 24, column 1.
  EXPECT_EQ(headless.screen.cursorPosition(), (CursorPosition{24, 1}));
}

TEST(MainMenu, KeysThatAreNoChoiceChangeNothingAndZeroClears) {
  Headless reference;
  runMenuUntilKeysRunOut(reference);

  Headless headless;
  headless.keys.addText("1236aZ\r $");
  headless.keys.add(KeyPress{0, 72});  // Up
  headless.keys.add(KeyPress{0, 0});   // Ctrl+Break
  headless.keys.add(KeyPress{3, 0});   // Ctrl+C
  runMenuUntilKeysRunOut(headless);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(headless.screen.rowText(row), reference.screen.rowText(row)) << "row " << row;
  }

  Headless quitting;
  quitting.keys.addText("0");
  EXPECT_EQ(runMenuUntilKeysRunOut(quitting), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(quitting.screen.rowText(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_EQ(quitting.screen.cursorPosition(), (CursorPosition{1, 1}));
}

// Watches the wipe: which rows hold stars after each pair is painted.
class WipeWatcher : public ScreenListener {
 public:
  explicit WipeWatcher(const TextScreen& screen) : screen_(screen) {}
  void screenChanged() override {
    std::string starred;
    for (int row = 1; row <= 25; ++row) {
      starred += screen_.rowText(row) == std::string(80, '*') ? '*' : '.';
    }
    if (frames_.empty() || frames_.back() != starred) frames_.push_back(starred);
  }
  const std::vector<std::string>& frames() const { return frames_; }

 private:
  const TextScreen& screen_;
  std::vector<std::string> frames_;
};

TEST(WipeScreen, FillsFromTheOutsideInThenEmptiesAndNeverTouchesRows24And25) {
  Headless headless;
  WipeWatcher watcher(headless.screen);
  headless.screen.setDisplay(&watcher);
  wipeScreen(headless.console);
  const std::vector<std::string>& frames = watcher.frames();
  // After pair k of the first pass, rows 1 to k and 24 - k to 23 hold stars;
  // the pairs come in this order, and rows 24 and 25 never do.
  auto position = frames.begin();
  for (int pair = 1; pair <= 12; ++pair) {
    std::string expected(25, '.');
    for (int row = 1; row <= pair; ++row) {
      expected[static_cast<std::size_t>(row - 1)] = '*';
      expected[static_cast<std::size_t>(24 - row - 1)] = '*';
    }
    position = std::find(position, frames.end(), expected);
    ASSERT_NE(position, frames.end()) << "pair " << pair;
  }
  EXPECT_EQ(*position, std::string(23, '*') + "..");
  for (const std::string& frame : frames) EXPECT_EQ(frame.substr(23), "..");
  EXPECT_EQ(frames.back(), std::string(25, '.'));
  EXPECT_EQ(headless.screen.cursorPosition(), (CursorPosition{1, 1}));
}

struct WipePauses {
  const char* name;
  ConsoleFlags flags;
  int pauses;  // of 4 ms each
};

void PrintTo(const WipePauses& row, std::ostream* out) {
  *out << row.name;
}

class WipeScreenPauses : public ::testing::TestWithParam<WipePauses> {};

// The pauses keep the wipe visible; with nobody to see it they are left out,
// and the screen ends the same.
TEST_P(WipeScreenPauses, PausesOnlyWhereATerminalShowsTheScreen) {
  const WipePauses& row = GetParam();
  Headless headless(row.flags);
  std::vector<std::chrono::milliseconds> pauses;
  headless.host.onSleep = [&pauses](std::chrono::milliseconds pause) { pauses.push_back(pause); };
  wipeScreen(headless.console);
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(static_cast<std::size_t>(row.pauses),
                                                           std::chrono::milliseconds{4}));
  for (int line = 1; line <= 25; ++line)
    EXPECT_EQ(headless.screen.rowText(line), std::string(80, ' '));
}

const WipePauses kWipePauses[] = {
    {"BothStreamsOnTheTerminal", {true, true}, 24},
    {"OutputRedirected", {true, false}, 24},
    {"InputRedirected", {false, true}, 24},
    {"NoTerminal", {false, false}, 0},
};

INSTANTIATE_TEST_SUITE_P(Flags, WipeScreenPauses, ::testing::ValuesIn(kWipePauses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldrane
