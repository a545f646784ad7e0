#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/text.h"
#include "screen/text_screen.h"

namespace keldrane {

// The screen cells that show the line being edited: from the field's first
// cell onward, wrapping after column 80 to column 1 of the row below. When the
// line needs a row below the text window, the window scrolls and the field
// moves up with it. It is an echo: written on the cells alone, never to a
// stream or the copy tap.
class LineField {
 public:
  // The field starts at the cursor. A cursor past the right edge first writes a
  // blank at column 1 of the next row (scrolling if needed) and the field starts
  // there, so that the field never begins beyond the right edge.
  explicit LineField(TextScreen& screen);

  // Brings the screen up to the line: rewrites it from the first position that
  // differs from what is shown, blanks the cells that held a longer old line,
  // and places the cursor at the edit position, never beyond the right edge.
  // All of it is one screen update, painted once.
  void show(const Text& line, std::size_t position);

  CursorPosition start() const { return {startRow_, startColumn_}; }

 private:
  int rowOf(std::size_t index) const;
  int columnOf(std::size_t index) const;
  // The cursor where the character of index goes next: at the cell itself, or
  // past the right edge of the row above, so that writing wraps (and scrolls).
  void placeBefore(std::size_t index);
  void placeAt(std::size_t index);
  void write(std::size_t index, std::uint8_t code);

  TextScreen* screen_;
  int startRow_ = 1;
  int startColumn_ = 1;
  Text shown_;
  std::size_t shownPosition_ = 0;  // the field starts with the cursor at its first cell
};

}  // namespace keldrane
