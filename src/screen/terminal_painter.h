#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/text_screen.h"

namespace keldrane {

// Where the painter's bytes go: the terminal, the page's widget, or a buffer
// of a test or a benchmark.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const std::string& bytes) = 0;
};

// Draws a TextScreen on an xterm-compatible terminal: only the cells that
// changed, one write per paint, code page 437 glyphs as UTF-8, PC colours as
// SGR, the cursor in its shape or hidden, and the bell.
class TerminalPainter {
 public:
  explicit TerminalPainter(ByteSink& sink) : sink_(&sink) {}

  // Brings the terminal up to the model; everything when a full redraw is due.
  void paint(const TextScreen& screen);
  // The bell sounds with the next paint, in the same write; the bells of one
  // paint (a paste refused key by key, a held key) sound once.
  void ringBell();
  // The next paint redraws every cell (after a resize or a resume).
  void invalidate() { fullRedrawDue_ = true; }
  // How much of the model the terminal can show; rows below are not drawn.
  void setVisibleSize(int rows, int columns);

 private:
  struct Shown {
    Cell cell;
    bool known = false;
  };
  void appendCell(std::string& out, int row, int column, const Cell& cell);
  void appendAttribute(std::string& out, std::uint8_t attribute);
  void appendCursor(std::string& out, const CursorView& view);
  void appendTooSmallNotice(std::string& out);
  void appendBell(std::string& out);
  // Only a terminal exactly as wide as the screen wraps from its last column
  // to column 1 of the row below.
  bool autowrapUsable() const { return visibleColumns_ == TextScreen::kWidth; }
  // Nothing on the terminal is known any more: the next paint writes it all.
  void forgetShown();
  void send(const std::string& bytes);

  ByteSink* sink_;
  std::array<Shown, TextScreen::kWidth * TextScreen::kHeight> shown_{};
  CursorView shownCursor_{};
  bool cursorKnown_ = false;
  CursorShape sentShape_ = CursorShape::hidden;  // the last shape sent; hidden when unknown
  int penRow_ = 0;
  int penColumn_ = 0;  // where the terminal's cursor is after the last write; 0 unknown
  bool penWrapsToNextRow_ = false;  // the last glyph filled column 80 and autowrap follows
  int penAttribute_ = -1;
  bool fullRedrawDue_ = true;
  int visibleRows_ = TextScreen::kHeight;
  int visibleColumns_ = TextScreen::kWidth;
  bool bellDue_ = false;
};

}  // namespace keldrane
