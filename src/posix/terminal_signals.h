#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace keldrane {

class FileTextStream;

// What a signal means for the terminal, gathered by the handlers and acted on
// by the main loop.
struct SignalEvents {
  bool resized = false;
  bool resumed = false;  // after a stop: raw mode is back, everything must be redrawn
};

// Keeps the terminal usable whatever signal arrives. The handlers use only
// async-signal-safe calls (write, tcsetattr, sigaction, raise, _exit):
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE: write the pending redirected
//   output, hand the terminal back, exit 128 + signal;
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: hand it back and re-raise;
// - SIGTSTP: hand it back and stop; on SIGCONT take it over again;
// - SIGWINCH: note the resize.
// A signal that was ignored when the program started stays ignored.
// Resizes and resumes also write a byte to a pipe, so that a wait wakes up.
//
// Whether the terminal is taken over and whether the kitty entry is pushed
// live here, so that the handlers and the normal path agree: a take-over when
// taken and a hand-back when handed back do nothing, and the kitty entry is
// pushed once per take-over and popped once per push.
class TerminalSignals {
 public:
  // Holds back every signal whose handler touches the terminal while it lives,
  // so that a handler and the normal path never both change it.
  class Block {
   public:
    Block();
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

   private:
    sigset_t previous_;
  };

  // The terminal's descriptor for its modes and the one to write to, its
  // modes to hand back and its raw modes; the caller has set the raw modes.
  // Call with the signals blocked.
  static void install(int terminalFd, int outputFd, const termios& saved, const termios& raw);
  // With no terminal to keep: only the ending signals, so that they write
  // what waits in the output buffer and then act as they would have.
  // Call with the signals blocked.
  static void installWithoutTerminal();
  // The buffered redirected output that an ending signal writes out before it
  // hands the terminal back; nullptr for none.
  static void setPendingOutput(const FileTextStream* stream);
  // Hands the terminal back as a handler would, but with the cursor left to
  // the caller: writes first (kitty pop, then modes) and restores termios.
  // Call with the signals blocked; does nothing when not taken over.
  static void handBack(std::string_view cursorBytes);
  // Puts the inherited actions back. Call with the signals blocked.
  static void uninstall();

  // Switches the key modes on for every take-over from now on: bracketed
  // paste always, the kitty key reports when the terminal offered them.
  static void enableKeyModes(bool kittyKeys);

  // The descriptor that becomes readable when a signal wants attention; -1 if none.
  static int wakeFd();
  // Takes the events noted since the last call and drains the pipe.
  static SignalEvents takeEvents();
};

}  // namespace keldrane
