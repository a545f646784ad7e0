#include "posix/terminal.h"

#include <algorithm>

#include "posix/output_stream.h"
#include "posix/posix.h"
#include "posix/terminal_signals.h"
#include "screen/terminal_sequences.h"

namespace keldrane {
namespace {

using namespace sequences;

// Whether the screen shows no glyph at all, as after the final clear.
bool showsNothing(const TextScreen& screen) {
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    for (const Cell& cell : screen.rowCells(row)) {
      if (cell.character != 0 && cell.character != ' ') return false;
    }
  }
  return true;
}

}  // namespace

Terminal::Terminal(int inputFd, int outputFd, bool keysHere)
    : inputFd_(inputFd), outputFd_(outputFd), keysHere_(keysHere), painter_(*this) {}

Terminal::~Terminal() {
  handBack();
}

void Terminal::takeOver() {
  if (takenOver_) return;
  // No signal may find the modes changed and its handler not yet in place.
  TerminalSignals::Block block;
  if (posix::terminalModes(inputFd_, saved_).ok()) {
    eraseByte_ = saved_.c_cc[VERASE];
    termios raw = saved_;
    // Keys arrive as bytes: no signals from Ctrl+C/Z/\, no XON/XOFF so Ctrl+S
    // and Ctrl+Q arrive, no CR-to-LF so Enter (13) stays apart from Ctrl+J (10),
    // no literal-next so Ctrl+V arrives.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    // We send our own CR LF; no output translation.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // No echo, no line buffering, no extended input processing; no signals
    // from keys that are read as keys.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | (keysHere_ ? ISIG : 0));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // In a background process group this stops the program until it is
    // brought to the foreground, as for any program that uses the terminal.
    // Should the modes not take, the program goes on with what the terminal
    // does; the hand-back still puts the saved modes back.
    [[maybe_unused]] posix::Result set = posix::setTerminalModes(inputFd_, TCSANOW, raw);
    TerminalSignals::install(inputFd_, outputFd_, saved_, raw);
  }
  takenOver_ = true;
  refreshSize();
}

void Terminal::handBack() {
  if (!takenOver_) return;
  takenOver_ = false;
  // The ending signals wait until the modes are back, then find the
  // inherited actions: the handler and this path never both run.
  TerminalSignals::Block block;
  std::string cursor;
  if (screen_ != nullptr) {
    // An empty screen is cleared again after the attributes are reset, so that
    // a light terminal is left in its own colours, not the program's black.
    if (showsNothing(*screen_)) cursor += kClearAll;
    CursorPosition position = screen_->cursorPosition();
    appendMove(cursor, std::min(position.row, TextScreen::kHeight),
               std::min(position.column, TextScreen::kWidth));
  }
  TerminalSignals::handBack(cursor);
  TerminalSignals::uninstall();
}

void Terminal::enableKeyModes(bool kittyKeys) {
  if (!takenOver_) return;
  TerminalSignals::Block block;
  TerminalSignals::enableKeyModes(kittyKeys);
}

void Terminal::screenChanged() {
  if (!takenOver_ || screen_ == nullptr) return;
  SignalEvents events = TerminalSignals::takeEvents();
  if (events.resized) {
    refreshSize();
    painter_.invalidate();
  }
  if (events.resumed) painter_.invalidate();
  painter_.paint(*screen_);
}

void Terminal::bell() {
  if (takenOver_) painter_.ringBell();
}

void Terminal::refreshSize() {
  winsize size{};
  if (posix::windowSize(outputFd_, size).ok() && size.ws_row > 0 && size.ws_col > 0) {
    painter_.setVisibleSize(size.ws_row, size.ws_col);
  }
}

void Terminal::redrawFully() {
  painter_.invalidate();
  screenChanged();
}

void Terminal::write(const std::string& bytes) {
  // A terminal that takes no more bytes has gone away; its hang-up ends the
  // program, and until then there is nobody to show anything to.
  [[maybe_unused]] bool written = writeAll(outputFd_, bytes);
}

}  // namespace keldrane
