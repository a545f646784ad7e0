#pragma once

#include <signal.h>

namespace keldrane {

class FileTextStream;

// What a signal means for the terminal, gathered by the handlers and acted on
// by the main loop.
struct SignalEvents {
  bool resized = false;
  bool resumed = false;  // after a stop: raw mode is back, everything must be redrawn
};

// Keeps the terminal usable whatever signal arrives. The handlers use only
// async-signal-safe calls (write, poll, tcsetattr, sigaction, raise, _exit):
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE: write the pending redirected
//   output, hand the terminal back, exit 128 + signal;
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: hand it back and re-raise;
// - SIGTSTP: hand it back and stop; on SIGCONT take it over again;
// - SIGWINCH: note the resize.
// A signal that was ignored when the program started stays ignored.
// Resizes and resumes also write a byte to a pipe, so that a wait wakes up.
// The handlers take and hand back the terminal through its one owner
// (TerminalOwner), as the normal path does.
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

  // Every handler, for the terminal that TerminalOwner holds. Call with the
  // signals blocked.
  static void install();
  // With no terminal to keep: only the ending signals, so that they write
  // what waits in the output buffer and then act as they would have.
  // Call with the signals blocked.
  static void installWithoutTerminal();
  // The buffered redirected output that an ending signal writes out before it
  // hands the terminal back; nullptr for none.
  static void setPendingOutput(const FileTextStream* stream);
  // Puts the inherited actions back. Call with the signals blocked.
  static void uninstall();

  // The descriptor that becomes readable when a signal wants attention; -1 if none.
  static int wakeFd();
  // Takes the events noted since the last call and drains the pipe.
  static SignalEvents takeEvents();
};

}  // namespace keldrane
