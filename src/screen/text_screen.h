#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>

#include "runtime/text.h"
#include "screen/screen_outputs.h"

namespace keldrane {

enum class CursorShape { hidden, normal, insert };

struct Cell {
  std::uint8_t character = 32;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorPosition {
  int row = 1;
  int column = 1;  // may be kWidth + 1: past the right edge
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// What the console shows of the cursor: a shape at a cell, or nothing.
struct CursorView {
  CursorShape shape = CursorShape::hidden;
  int row = 1;
  int column = 1;
  friend bool operator==(const CursorView&, const CursorView&) = default;
};

// The 80 x 25 character-cell screen: cells, colours, cursor, the scrolling
// text window of rows 1 to 24 and the key label line on row 25. A pure model:
// printed text lands in its print target, the cells or a stream; the display
// puts it on a real console, and the copy tap hears the printed text.
class TextScreen {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  // The cursor starts where the console's cursor was. When that is row 25 it
  // moves to row 24, and the text window scrolls when the first operation begins.
  explicit TextScreen(CursorPosition consoleCursor = {1, 1});

  // The display hears every operation's end and the bell from now on; nullptr: none.
  void setDisplay(ScreenListener* display) { display_ = display; }
  // The copy tap hears the printed text from now on; nullptr: none.
  void setCopyTap(CopyTap* tap) { copyTap_ = tap; }
  // From now on printed characters go to the stream, its column counted from 1
  // for the fit rule and for tabs; clearing and cursor moves still act on the
  // cells. nullptr: they go to the cells.
  void printTo(TextStream* stream);

  // The operations; integer arguments are 16-bit values. Failing checks raise
  // run-time error 5 "Illegal function call".
  // Blanks rows 1 to 24 (and row 25, or draws the key labels there) and puts the cursor at 1, 1.
  void clearScreen();
  // Colour 0 to 31 (16 and up blink) for the characters written from now on.
  void setForeground(int colour, std::source_location where = std::source_location::current());
  // Puts the cursor at a row of the text window (or row 25 without key labels)
  // and a column from 1 to 80.
  void moveCursor(int row, int column,
                  std::source_location where = std::source_location::current());
  // The same, first showing (1) or hiding (0) the cursor from now on.
  void moveCursor(int row, int column, int cursorVisible,
                  std::source_location where = std::source_location::current());
  // Writes the text, first ending the line when it would not fit from a column past 1.
  void printText(const Text& text);
  // Writes each code with putChar, with no fit rule.
  void writeText(const Text& text);
  // printText, then a line end.
  void printLine(const Text& text);
  // Column 1 of the next row, scrolling the text window from row 24.
  void newLine();
  // Blanks up to the column (taken modulo 80), first ending the line when past it.
  void tabTo(int column);
  // Writes one glyph at the cursor, or acts on a control code (bell, tab, line
  // end, cursor moves).
  void putChar(std::uint8_t code);
  // Puts the cursor anywhere on the screen, column 81 included, without any check.
  void placeCursor(int row, int column);
  // Where the next character goes; column 81 means past the right edge.
  CursorPosition cursorPosition() const { return cursor_; }
  // Shows the cursor in this shape at its cell, until an operation that moves it
  // shows it by the visibility flag again.
  void setCursorShape(CursorShape shape);
  // Shows the cursor again as the visibility flag says.
  void restoreCursor();
  // Shows or removes the key labels on row 25.
  void toggleKeyLabels();

  // Holds back the drawing of every operation started while it lives, so that
  // they reach the console together, in one paint, when the outermost update
  // ends: the handling of one key in the line editor. Updates nest. The stream
  // and the copy tap are still flushed at the end of each operation.
  class Update {
   public:
    explicit Update(TextScreen& screen);
    ~Update();
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

   private:
    TextScreen& screen_;
  };

  // Writes the glyph of the code at the cursor on the cells alone, wrapping
  // after column 80 as putChar does: the line editor's echo of typed keys,
  // which neither a stream nor the copy tap receive.
  void echoCharacter(std::uint8_t code);
  // Sends text to the copies alone (the stream, the copy tap), not to the
  // cells: the finished line of the line editor.
  void copyText(const Text& text);

  // Inspection.
  // The cell at a position, clamped to the screen.
  const Cell& cell(int row, int column) const;
  // The 80 cells of a row from 1 to kHeight, for code that scans the whole screen.
  std::span<const Cell, kWidth> rowCells(int row) const {
    return std::span<const Cell, kWidth>(&cells_[static_cast<std::size_t>((row - 1) * kWidth)],
                                         kWidth);
  }
  Text rowText(int row) const;  // the 80 character codes of a row
  // What the console should show of the cursor now.
  CursorView cursorView() const { return shown_; }
  // Whether row 25 holds the key labels.
  bool keyLabelsOn() const { return keyLabelsOn_; }
  // The colours written characters get: blink, background and foreground bits.
  std::uint8_t attribute() const { return attribute_; }
  // Whether the cursor shows while no other shape is set.
  bool cursorVisibleFlag() const { return cursorVisible_; }

 private:
  class Operation;  // brackets each public operation: pending scroll, flush, change notice

  void scrollTextWindow();
  void lineEnd();
  void moveToNextLine();
  int outputColumn() const { return stream_ ? stream_->column() : cursor_.column; }
  void writeCharacter(std::uint8_t code);
  void placeGlyph(std::uint8_t code);
  void performControl(std::uint8_t code);
  void blankRow(int row);
  void drawKeyLabelRow();
  void showCursorByFlag();
  void notifyChanged();
  Cell& at(int row, int column);
  void checkByte(int value, std::source_location where) const;

  std::array<Cell, kWidth * kHeight> cells_{};
  CursorPosition cursor_;
  CursorView shown_;
  // No operation sets the background: it stays black for the whole run.
  static constexpr int kBackground = 0;
  int foreground_ = 7;
  std::uint8_t attribute_ = 0x07;
  bool cursorVisible_ = false;
  bool keyLabelsOn_ = false;
  bool pendingScroll_ = false;
  int operationDepth_ = 0;
  int updateDepth_ = 0;
  ScreenListener* display_ = nullptr;
  CopyTap* copyTap_ = nullptr;
  std::optional<PrintStream> stream_;  // the print target when there is one, else the cells
};

}  // namespace keldrane
