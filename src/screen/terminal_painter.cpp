#include "screen/terminal_painter.h"

#include <algorithm>
#include <cstddef>

#include "charset/cp437.h"
#include "screen/terminal_sequences.h"

namespace keldrane {
namespace {

// PC colour numbers are in blue-green-red bit order, ANSI's in red-green-blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

using namespace sequences;

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

}  // namespace

void TerminalPainter::setVisibleSize(int rows, int columns) {
  if (rows != visibleRows_ || columns != visibleColumns_) fullRedrawDue_ = true;
  visibleRows_ = rows;
  visibleColumns_ = columns;
}

void TerminalPainter::appendAttribute(std::string& out, std::uint8_t attribute) {
  if (penAttribute_ == attribute) return;
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  out += kAttributesBegin;
  if ((attribute & 0x80) != 0) out += "5;";
  appendNumber(out, (foreground >= 8 ? 90 : 30) + kAnsiOfPc[foreground & 7]);
  out += ';';
  appendNumber(out, 40 + kAnsiOfPc[background]);
  out += kAttributesEnd;
  penAttribute_ = attribute;
}

void TerminalPainter::appendCell(std::string& out, int row, int column, const Cell& cell) {
  bool wrapsHere = penWrapsToNextRow_ && column == 1 && penRow_ == row - 1;
  if (!wrapsHere && (penRow_ != row || penColumn_ != column)) {
    if (column == 1 && penRow_ == row - 1 && penRow_ > 0) {
      out += kLineEnd;
    } else {
      appendMove(out, row, column);
    }
  }
  appendAttribute(out, cell.attribute);
  char32_t glyph = cell.character == 0 ? U' ' : cp437ToUnicode(cell.character);
  appendUtf8(out, glyph);
  penRow_ = row;
  // After the last column the terminal waits to wrap; its column is then
  // unreliable, but on a terminal just as wide with autowrap on, the next
  // glyph lands at column 1 of the next row.
  penColumn_ = column < TextScreen::kWidth ? column + 1 : 0;
  penWrapsToNextRow_ = column == TextScreen::kWidth && autowrapUsable() && row < visibleRows_;
}

void TerminalPainter::appendCursor(std::string& out, const CursorView& view) {
  bool visible = view.shape != CursorShape::hidden && view.row <= visibleRows_;
  bool wasVisible = cursorKnown_ && shownCursor_.shape != CursorShape::hidden;
  if (!visible) {
    if (!cursorKnown_ || wasVisible) out += kHideCursor;
  } else {
    if (penRow_ != view.row || penColumn_ != view.column) appendMove(out, view.row, view.column);
    penRow_ = view.row;
    penColumn_ = view.column;
    penWrapsToNextRow_ = false;
    // The shape outlasts hiding: it is sent only when it changes.
    if (sentShape_ != view.shape) {
      out += view.shape == CursorShape::insert ? kBlockCursor : kUnderlineCursor;
      sentShape_ = view.shape;
    }
    if (!cursorKnown_ || !wasVisible) out += kShowCursor;
  }
  shownCursor_ = visible ? view : CursorView{CursorShape::hidden, view.row, view.column};
  cursorKnown_ = true;
}

void TerminalPainter::appendTooSmallNotice(std::string& out) {
  out += kResetAttributes;
  out += kHome;
  out += kClearAll;
  out += "Please make this window at least 80 x 24 characters.";
  penRow_ = 0;
  penColumn_ = 0;
  penWrapsToNextRow_ = false;
  penAttribute_ = -1;
}

void TerminalPainter::paint(const TextScreen& screen) {
  std::string out;
  bool full = fullRedrawDue_;
  // A pending wrap is trusted within one write only: what else reaches the
  // terminal in between may end it.
  penWrapsToNextRow_ = false;
  if (visibleColumns_ < TextScreen::kWidth || visibleRows_ < TextScreen::kHeight - 1) {
    if (full) {
      appendTooSmallNotice(out);
      out += kHideCursor;
      forgetShown();
      fullRedrawDue_ = false;
    }
    appendBell(out);
    send(out);
    return;
  }
  if (full) {
    out += kBeginSync;
    if (visibleColumns_ == TextScreen::kWidth) out += kAutowrapOn;
    out += kHome;
    // A terminal larger than the screen is cleared first, in the default
    // colours, so that it shows nothing of what it held beside and below it;
    // one just as large has every cell written anyway.
    if (visibleColumns_ > TextScreen::kWidth || visibleRows_ > TextScreen::kHeight) {
      out += kClearInDefaultColours;
    }
    penRow_ = 1;
    penColumn_ = 1;
    penWrapsToNextRow_ = false;
    penAttribute_ = -1;
    forgetShown();  // a resumed terminal shows the cursor again, too
  }
  int rows = std::min(visibleRows_, TextScreen::kHeight);
  for (int row = 1; row <= rows; ++row) {
    std::span<const Cell, TextScreen::kWidth> cells = screen.rowCells(row);
    for (int column = 1; column <= TextScreen::kWidth; ++column) {
      Shown& shown = shown_[static_cast<std::size_t>((row - 1) * TextScreen::kWidth + column - 1)];
      const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
      if (shown.known && shown.cell == cell) continue;
      appendCell(out, row, column, cell);
      shown = Shown{cell, true};
    }
  }
  appendCursor(out, screen.cursorView());
  if (full) {
    out += kEndSync;
    fullRedrawDue_ = false;
  }
  appendBell(out);
  send(out);
}

void TerminalPainter::appendBell(std::string& out) {
  if (bellDue_) out += kBell;
  bellDue_ = false;
}

void TerminalPainter::forgetShown() {
  cursorKnown_ = false;
  sentShape_ = CursorShape::hidden;
  for (Shown& shown : shown_) shown.known = false;
}

void TerminalPainter::send(const std::string& bytes) {
  if (bytes.empty()) return;
  sink_->write(bytes);
}

void TerminalPainter::ringBell() {
  bellDue_ = true;
}

}  // namespace keldrane
