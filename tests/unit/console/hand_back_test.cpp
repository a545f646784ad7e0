// What every host shows at the hand-back: the cursor where the program left
// it on the 80 x 25 screen, a blank screen cleared again, as terminal bytes.
#include "console/hand_back.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screen/terminal_sequences.h"

namespace keldrane {
namespace {

struct HandBackCase {
  const char* name;
  std::function<void(TextScreen&)> end;  // how the run leaves the screen
  HandBack shown;
  std::string placement;
};

const HandBackCase kCases[] = {
    {"TheFinalClearLeavesABlankScreenAtTheTop",
     [](TextScreen& screen) { screen.clearScreen(); },
     {{1, 1}, true},
     "\x1b[2J\x1b[1;1H"},
    {"AReportStaysWithTheCursorBelowIt",
     [](TextScreen& screen) {
       screen.moveCursor(14, 1);
       screen.printLine("Hit any key to return to system");
     },
     {{15, 1}, false},
     "\x1b[15;1H"},
    {"ACursorPastTheRightEdgeStaysOnTheScreen",
     [](TextScreen& screen) { screen.placeCursor(3, 81); },
     {{3, 80}, false},
     "\x1b[3;80H"},
};

class HandBackOf : public ::testing::TestWithParam<HandBackCase> {};

TEST_P(HandBackOf, DescribesWhereTheCursorGoesAndWhetherTheScreenIsCleared) {
  const HandBackCase& c = GetParam();
  TextScreen screen({5, 1});
  screen.writeText("NO87 set");  // a line before the program's screen
  c.end(screen);
  HandBack shown = handBackOf(screen);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(handBackPlacement(shown), c.placement);
}

INSTANTIATE_TEST_SUITE_P(Ends, HandBackOf, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The hand-back bytes in their order; the kitty entry is popped only when pushed.
TEST(HandBackBytes, EndTheModesPlaceTheCursorAndShowItInTheUsersShape) {
  const std::string modesOff = "\x1b[?2026l\x1b[?2004l\x1b[0m";
  const std::string cursorShown = "\x1b[0 q\x1b[?25h";
  EXPECT_EQ(sequences::HandBackBytes(false, "\x1b[4;1H", {}).view(),
            modesOff + "\x1b[4;1H" + cursorShown);
  EXPECT_EQ(sequences::HandBackBytes(true, {}, "\r\n").view(),
            "\x1b[<u" + modesOff + cursorShown + "\r\n");
}

}  // namespace
}  // namespace keldrane
