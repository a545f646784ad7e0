#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "terminal/output_stream.h"
#include "terminal/terminal_sequences.h"

namespace keldrane {
namespace {

struct SignalState {
  int terminalFd = -1;  // whose modes are set
  int outputFd = -1;    // where the bytes go
  termios saved{};
  termios raw{};
  int pipeRead = -1;
  int pipeWrite = -1;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t taken = 0;        // raw modes on, the key modes sent
  volatile sig_atomic_t keyModes = 0;     // bracketed paste at every take-over
  volatile sig_atomic_t kittyWanted = 0;  // and the kitty key reports
  volatile sig_atomic_t kittyPushed = 0;
  bool installed = false;
};

SignalState state;

void onEndingSignal(int number);
void onFatalSignal(int number);
void onStop(int number);
void onContinue(int number);
void onResize(int number);

struct Handled {
  int number;
  void (*handler)(int);
  struct sigaction inherited;
  bool ours;
};

// SIGPIPE ends the program too: a redirected standard output whose reader
// has gone would otherwise kill it with the terminal still in raw mode.
std::array<Handled, 13> handled = {{
    {SIGTERM, onEndingSignal, {}, false},
    {SIGHUP, onEndingSignal, {}, false},
    {SIGINT, onEndingSignal, {}, false},
    {SIGQUIT, onEndingSignal, {}, false},
    {SIGPIPE, onEndingSignal, {}, false},
    {SIGSEGV, onFatalSignal, {}, false},
    {SIGBUS, onFatalSignal, {}, false},
    {SIGFPE, onFatalSignal, {}, false},
    {SIGILL, onFatalSignal, {}, false},
    {SIGABRT, onFatalSignal, {}, false},
    {SIGTSTP, onStop, {}, false},
    {SIGCONT, onContinue, {}, false},
    {SIGWINCH, onResize, {}, false},
}};

// The signals held back around a change of the terminal. The fatal ones are
// not: they come from the code itself and cannot wait.
sigset_t terminalSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH}) {
    sigaddset(&set, number);
  }
  return set;
}

void writeSafely(std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t length = bytes.size();
  while (length > 0) {
    ssize_t written = write(state.outputFd, next, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    next += written;
    length -= static_cast<std::size_t>(written);
  }
}

void handBackFromHandler() {
  if (state.taken == 0) return;
  writeSafely(state.kittyPushed != 0 ? sequences::kSignalHandBackWithKittyPop
                                     : sequences::kSignalHandBack);
  state.kittyPushed = 0;
  tcsetattr(state.terminalFd, TCSADRAIN, &state.saved);
  state.taken = 0;
}

void sendKeyModes() {
  if (state.keyModes == 0) return;
  writeSafely(sequences::kPasteOn);
  if (state.kittyWanted != 0 && state.kittyPushed == 0) {
    writeSafely(sequences::kKittyPush);
    state.kittyPushed = 1;
  }
}

void wake() {
  char byte = 1;
  if (state.pipeWrite >= 0) [[maybe_unused]]
    ssize_t ignored = write(state.pipeWrite, &byte, 1);
}

// Also when still taken over: after a stop the handler never saw, the shell
// may have set its own modes.
void takeOverFromHandler() {
  tcsetattr(state.terminalFd, TCSADRAIN, &state.raw);
  sendKeyModes();
  state.taken = 1;
  state.resumed = 1;
  wake();
}

void setAction(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = terminalSignalSet();
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

void onEndingSignal(int number) {
  handBackFromHandler();
  _exit(128 + number);
}

void onFatalSignal(int number) {
  handBackFromHandler();
  setAction(number, SIG_DFL);
  raise(number);
}

void onStop(int) {
  int saved = errno;
  handBackFromHandler();
  setAction(SIGTSTP, SIG_DFL);
  // The handler runs with SIGTSTP blocked; unblocked, the default action
  // happens inside raise() instead of re-entering this handler on return.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigaddset(&stop, SIGCONT);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Running again: after SIGCONT, whose handler has taken the terminal over,
  // or at once when the stop was discarded (the kernel ignores it for an
  // orphaned process group).
  setAction(SIGTSTP, onStop);
  if (state.taken == 0) takeOverFromHandler();
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  takeOverFromHandler();
  errno = saved;
}

void onResize(int) {
  int saved = errno;
  state.resized = 1;
  wake();
  errno = saved;
}

}  // namespace

TerminalSignals::Block::Block() {
  sigset_t set = terminalSignalSet();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

TerminalSignals::Block::~Block() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void TerminalSignals::install(int terminalFd, int outputFd, const termios& saved,
                              const termios& raw) {
  state.terminalFd = terminalFd;
  state.outputFd = outputFd;
  state.saved = saved;
  state.raw = raw;
  state.taken = 1;
  if (state.pipeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      state.pipeRead = fds[0];
      state.pipeWrite = fds[1];
    }
  }
  if (state.installed) return;
  for (Handled& signal : handled) {
    sigaction(signal.number, nullptr, &signal.inherited);
    // nohup, trap '' and a shell's background jobs ask for this signal to be
    // ignored; the program's caller keeps that choice.
    signal.ours = signal.inherited.sa_handler != SIG_IGN;
    if (signal.ours) setAction(signal.number, signal.handler);
  }
  state.installed = true;
}

void TerminalSignals::handBack(std::string_view cursorBytes) {
  if (state.taken == 0) return;
  std::string bytes;
  if (state.kittyPushed != 0) bytes += sequences::kKittyPop;
  bytes += sequences::kHandBackModes;
  bytes += cursorBytes;
  bytes += sequences::kHandBackCursor;
  writeAll(state.outputFd, bytes);
  state.kittyPushed = 0;
  tcsetattr(state.terminalFd, TCSADRAIN, &state.saved);
  state.taken = 0;
}

void TerminalSignals::uninstall() {
  if (!state.installed) return;
  for (Handled& signal : handled) {
    if (signal.ours) sigaction(signal.number, &signal.inherited, nullptr);
  }
  state.installed = false;
}

void TerminalSignals::enableKeyModes(bool kittyKeys) {
  state.keyModes = 1;
  state.kittyWanted = kittyKeys ? 1 : 0;
  if (state.taken == 0) return;
  std::string bytes(sequences::kPasteOn);
  if (kittyKeys && state.kittyPushed == 0) {
    bytes += sequences::kKittyPush;
    state.kittyPushed = 1;
  }
  writeAll(state.outputFd, bytes);
}

int TerminalSignals::wakeFd() {
  return state.pipeRead;
}

SignalEvents TerminalSignals::takeEvents() {
  char buffer[64];
  if (state.pipeRead >= 0) {
    while (read(state.pipeRead, buffer, sizeof buffer) > 0) {
    }
  }
  SignalEvents events;
  events.resized = state.resized != 0;
  events.resumed = state.resumed != 0;
  state.resized = 0;
  state.resumed = 0;
  return events;
}

}  // namespace keldrane
