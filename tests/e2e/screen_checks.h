#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "menu_table.h"
#include "terminal_session.h"

namespace keldrane::e2e {

// What a whole 80 x 25 screen should show, one string of 80 characters a row.
using ScreenImage = std::vector<std::string>;

// The "#" border on rows 1 and 23 and columns 1 and 80 of rows 1 to 23.
inline ScreenImage framedScreen() {
  ScreenImage image(25, std::string(80, ' '));
  image[0] = std::string(80, '#');
  image[22] = std::string(80, '#');
  for (int row = 1; row <= 23; ++row) {
    image[static_cast<std::size_t>(row - 1)][0] = '#';
    image[static_cast<std::size_t>(row - 1)][79] = '#';
  }
  return image;
}

// Writes text over the image from (row, column), both 1-based.
inline void put(ScreenImage& image, int row, int column, std::string_view text) {
  image[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1),
                                                   text.size(), text);
}

inline void expectScreen(const TerminalSession& session, const ScreenImage& expected) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.rowText(row), expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
}

// Every cell that shows a character is bright white on black, not blinking;
// the blanks around them are black too.
inline void expectBrightWhiteOnBlack(const TerminalSession& session) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(session.cell(row, column).background, 0) << "row " << row << ", column " << column;
    }
  }
  for (auto [row, column] : nonBlankCells(session)) {
    ScreenCell cell = session.cell(row, column);
    EXPECT_EQ(cell.foreground, 15) << "row " << row << ", column " << column;
    EXPECT_EQ(cell.background, 0) << "row " << row << ", column " << column;
    EXPECT_FALSE(cell.blink) << "row " << row << ", column " << column;
  }
}

// The terminal's modes are those it had before the program started.
inline void expectModesRestored(const TerminalSession& session) {
  termios after = session.modes();
  const termios& before = session.modesAtStart();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

inline std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The mode set last: a terminal that honours it shows it that way now.
inline bool modeLeftOn(const std::string& output, std::string_view on, std::string_view off) {
  std::size_t lastOn = output.rfind(on);
  std::size_t lastOff = output.rfind(off);
  return lastOn != std::string::npos && (lastOff == std::string::npos || lastOff < lastOn);
}

// The last sequence of a kind in the output, or the empty text.
inline std::string lastSequence(const std::string& output, const std::regex& kind) {
  std::string last;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kind);
       it != std::sregex_iterator(); ++it) {
    last = it->str();
  }
  return last;
}

// The terminal as the shell had it before the program: its modes, and every
// setting the program's output made ended by what it wrote last: bracketed
// paste and synchronized output off, the kitty key reports popped as often as
// pushed, the default colours, and the cursor shown in the user's own shape.
inline void expectTerminalHandedBack(const TerminalSession& session) {
  expectModesRestored(session);
  const std::string& output = session.rawOutput();
  EXPECT_FALSE(modeLeftOn(output, "\x1b[?2004h", "\x1b[?2004l")) << "bracketed paste left on";
  EXPECT_FALSE(modeLeftOn(output, "\x1b[?2026h", "\x1b[?2026l")) << "synchronized output left on";
  EXPECT_FALSE(modeLeftOn(output, "\x1b[?25l", "\x1b[?25h")) << "the cursor left hidden";
  EXPECT_EQ(occurrences(output, "\x1b[>1u"), occurrences(output, "\x1b[<u"))
      << "kitty key reports left pushed";
  EXPECT_EQ(lastSequence(output, std::regex("\x1b\\[[0-9]* q")), "\x1b[0 q")
      << "the cursor's shape not the user's";
  EXPECT_EQ(lastSequence(output, std::regex("\x1b\\[[0-9;]*m")), "\x1b[0m") << "colours left set";
  EXPECT_TRUE(session.cursor().visible);
}

inline bool menuShown(const TerminalSession& session) {
  return session.textAt(20, 10, 25) == "SELECT ONE OF THE ABOVE :" &&
         session.textAt(23, 1, 80) == std::string(80, '#');
}

// Waits for the menu and for the end of its drawing.
inline bool waitForMenu(TerminalSession& session) {
  bool shown = session.waitUntil([&] { return menuShown(session); }, 10s);
  session.settle();
  return shown;
}

// The menu in full: its text inside the frame, the colours, no cursor.
inline void expectMenu(const TerminalSession& session) {
  ScreenImage expected = framedScreen();
  for (const MenuLine& line : kMenuLines) put(expected, line.row, line.column, line.text);
  // The notice on row 5 is the implementer's; it starts at column 10 and ends
  // before the frame.
  const int row = kMenuNotice.row;
  const int column = kMenuNotice.column;
  std::string notice = session.textAt(row, column, 80 - column);
  EXPECT_NE(notice.find_first_not_of(' '), std::string::npos) << "no notice on row " << row;
  EXPECT_EQ(session.textAt(row, 2, column - 2),
            std::string(static_cast<std::size_t>(column - 2), ' '));
  put(expected, row, column, notice);
  expectScreen(session, expected);
  expectBrightWhiteOnBlack(session);
  EXPECT_FALSE(session.cursor().visible);
}

// The closing wait drops the keys of its first moments; presses the key again
// and again until the program ends. The exit status, or nullopt.
inline std::optional<int> pressUntilExit(TerminalSession& session, std::string_view key) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    session.send(key);
    if (std::optional<int> status = session.waitForExit(100ms)) return status;
  }
  return std::nullopt;
}

}  // namespace keldrane::e2e
