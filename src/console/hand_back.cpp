/*
 * Works out from the final screen where the cursor belongs and whether the terminal needs
 * clearing, and turns that into terminal bytes.
 */
#include "console/hand_back.h"

#include <algorithm>

#include "screen/terminal_sequences.h"

namespace keldrane {
namespace {

// Whether the screen shows no glyph at all, as after the final clear.
bool showsNothing(const TextScreen& screen) {
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    for (const Cell& cell : screen.rowCells(row)) {
      // Code 0 counts as empty, like a blank. Colours are not looked at, so a coloured screen
      // without glyphs is blank too.
      if (cell.character != 0 && cell.character != ' ') return false;
    }
  }
  return true;
}

}  // namespace

HandBack handBackOf(const TextScreen& screen) {
  CursorPosition position = screen.cursorPosition();
  // A cursor past the edge, say at column 81, is pulled back to 80.
  return HandBack{CursorPosition{std::min(position.row, TextScreen::kHeight),
                                 std::min(position.column, TextScreen::kWidth)},
                  showsNothing(screen)};
}

std::string handBackPlacement(const HandBack& shown) {
  std::string bytes;
  if (shown.screenBlank) bytes += sequences::kClearAll;
  sequences::appendMove(bytes, shown.cursor.row, shown.cursor.column);
  return bytes;
}

}  // namespace keldrane
