#pragma once

#include <termios.h>

namespace keldrane {

// What a signal means for the terminal, gathered by the handlers and acted on
// by the main loop.
struct SignalEvents {
  bool resized = false;
  bool resumed = false;  // after a stop: raw mode is back, everything must be redrawn
};

// Keeps the terminal usable whatever signal arrives. The handlers use only
// async-signal-safe calls (write, tcsetattr, signal, raise, _exit):
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE: hand the terminal back, exit 128 + signal;
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: hand it back and re-raise;
// - SIGTSTP: hand it back and stop; on SIGCONT take it over again;
// - SIGWINCH: note the resize.
// Resizes and resumes also write a byte to a pipe, so that a wait wakes up.
class TerminalSignals {
 public:
  // The terminal's descriptor, its modes to hand back and its raw modes.
  static void install(int terminalFd, const termios& saved, const termios& raw);
  // Puts the default actions back; the terminal is handed back by its owner.
  static void uninstall();

  // Whether the kitty key reports are on, to switch them off and on again
  // around a stop.
  static void setKittyKeys(bool on);

  // The descriptor that becomes readable when a signal wants attention; -1 if none.
  static int wakeFd();
  // Takes the events noted since the last call and drains the pipe.
  static SignalEvents takeEvents();
};

}  // namespace keldrane
