#include "terminal/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "posix/output_stream.h"
#include "posix/posix.h"
#include "terminal/terminal_owner.h"
#include "terminal/terminal_signals.h"

namespace keldrane {
namespace {

// The raw modes of a terminal whose modes are saved.
termios rawModes(const termios& saved, bool keysHere) {
  termios raw = saved;
  // Keys arrive as bytes: no signals from Ctrl+C/Z/\, no XON/XOFF so Ctrl+S
  // and Ctrl+Q arrive, no CR-to-LF so Enter (13) stays apart from Ctrl+J (10),
  // no literal-next so Ctrl+V arrives.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // We send our own CR LF; no output translation.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo, no line buffering, no extended input processing; no signals
  // from keys that are read as keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | (keysHere ? ISIG : 0));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

Terminal::Terminal(int inputFd, int outputFd, bool keysHere)
    : inputFd_(inputFd), outputFd_(outputFd), keysHere_(keysHere), painter_(*this) {}

Terminal::~Terminal() {
  handBackWith({});
}

// In a background process group setting the modes stops the program until it
// is brought to the foreground, as for any program that uses the terminal.
void Terminal::takeOver() {
  if (isTakenOver()) return;
  // No signal may find the modes changed and its handler not yet in place.
  TerminalSignals::Block block;
  termios saved{};
  if (posix::terminalModes(inputFd_, saved).ok()) {
    eraseByte_ = saved.c_cc[VERASE];
    termios raw = rawModes(saved, keysHere_);
    TerminalOwner::takeOver(inputFd_, outputFd_, &saved, &raw);
    TerminalSignals::install();
  } else {
    TerminalOwner::takeOver(inputFd_, outputFd_, nullptr, nullptr);
  }
  refreshSize();
}

void Terminal::handBack(const HandBack& shown) {
  handBackWith(handBackPlacement(shown));
}

// The ending signals wait until the modes are back, then find the inherited
// actions: the handler and this path never both run.
void Terminal::handBackWith(std::string_view placement) {
  if (!isTakenOver()) return;
  TerminalSignals::Block block;
  WriteOutcome written = TerminalOwner::handBack(placement, {}, -1);
  if (written.error != 0) {
    const std::string message = std::string("keldrane: the terminal's modes could not be reset: ") +
                                std::strerror(written.error) + "\n";
    posix::ignoreResult(writeUntilStopped(STDERR_FILENO, message));
  }
  TerminalSignals::uninstall();
}

bool Terminal::isTakenOver() const {
  return TerminalOwner::isTakenOver();
}

void Terminal::enableKeyModes(bool kittyKeys) {
  TerminalSignals::Block block;
  TerminalOwner::enableKeyModes(kittyKeys);
}

void Terminal::screenChanged() {
  if (!isTakenOver() || screen_ == nullptr) return;
  SignalEvents events = TerminalSignals::takeEvents();
  if (events.resized) {
    refreshSize();
    painter_.invalidate();
  }
  if (events.resumed) painter_.invalidate();
  painter_.paint(*screen_);
}

void Terminal::bell() {
  if (isTakenOver()) painter_.ringBell();
}

void Terminal::refreshSize() {
  winsize size{};
  if (posix::windowSize(outputFd_, size).ok() && size.ws_row > 0 && size.ws_col > 0) {
    painter_.setVisibleSize(size.ws_row, size.ws_col);
  }
}

void Terminal::write(const std::string& bytes) {
  // A terminal that takes no more bytes has gone away; its hang-up ends the
  // program, and until then there is nobody to show anything to.
  posix::ignoreResult(writeAll(outputFd_, bytes));
}

}  // namespace keldrane
