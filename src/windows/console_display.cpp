/*
 * Compares the screen with shown_, a copy of the cells last sent, and writes the band of rows that
 * differs. screenChanged updates the copy first, since writeRows sends straight from it, and
 * places the cursor last. Rows and columns count from 0 here but from 1 on the screen's side, and
 * origin_ shifts both into the console's buffer.
 */
#include "windows/console_display.h"

#include <algorithm>

namespace keldrane {
namespace {

CHAR_INFO charInfoOf(Cell cell) {
  ConsoleCell console = consoleCellOf(cell);
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(console.character);
  info.Attributes = console.attributes;
  return info;
}

// Compared after conversion, so a change of the blink bit alone, such as 0x07 to 0x87, writes
// nothing.
bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

void ConsoleDisplay::screenChanged() {
  // One write for the band of rows from the first changed one to the last.
  int first = 0;
  int last = -1;
  for (int row = 0; row < TextScreen::kHeight; ++row) {
    std::span<const Cell, TextScreen::kWidth> cells = screen_.rowCells(row + 1);
    // The first paint sends every row, since shown_ does not yet tell what the console holds.
    bool changed = !painted_;
    for (int column = 0; column < TextScreen::kWidth; ++column) {
      CHAR_INFO info = charInfoOf(cells[static_cast<std::size_t>(column)]);
      CHAR_INFO& shown = shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (!sameCell(info, shown)) {
        shown = info;
        changed = true;
      }
    }
    if (changed) {
      if (last < 0) first = row;
      last = row;
    }
  }
  painted_ = true;
  if (last >= 0) writeRows(first, last);
  showCursor();
}

void ConsoleDisplay::writeRows(int first, int last) {
  // Both ends of the region are inclusive: changed rows 3 and 7 give a height of 5, and the
  // unchanged rows between them go along.
  SMALL_RECT region{origin_.X, static_cast<SHORT>(origin_.Y + first),
                    static_cast<SHORT>(origin_.X + TextScreen::kWidth - 1),
                    static_cast<SHORT>(origin_.Y + last)};
  COORD size{TextScreen::kWidth, static_cast<SHORT>(last - first + 1)};
  // A console that does not take the cells shows the next paint's instead.
  [[maybe_unused]] BOOL written = WriteConsoleOutputW(
      output_, shown_[static_cast<std::size_t>(first)].data(), size, COORD{0, 0}, &region);
}

void ConsoleDisplay::showCursor() {
  CursorView view = screen_.cursorView();
  int column = std::min(view.column, static_cast<int>(TextScreen::kWidth));
  [[maybe_unused]] BOOL placed =
      SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + column - 1),
                                              static_cast<SHORT>(origin_.Y + view.row - 1)});
  ConsoleCursor cursor = consoleCursorOf(view.shape);
  if (shownCursor_ == cursor) return;
  CONSOLE_CURSOR_INFO info{static_cast<DWORD>(cursor.size), cursor.visible ? TRUE : FALSE};
  // Remembered only on success, so that a refused shape is tried again at the next paint.
  if (SetConsoleCursorInfo(output_, &info)) shownCursor_ = cursor;
}

void ConsoleDisplay::bell() {
  // The console's own bell: BEL through the processed output, which moves nothing.
  DWORD written = 0;
  [[maybe_unused]] BOOL rang = WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

}  // namespace keldrane
