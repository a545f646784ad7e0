#include "posix/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "posix/output_stream.h"
#include "posix/posix.h"
#include "screen/terminal_sequences.h"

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
  const FileTextStream* pendingOutput = nullptr;  // written out before any hand-back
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

// Async-signal-safe: true when every byte was written.
bool writeSafely(int fd, std::string_view bytes) {
  return writeUntilStopped(fd, bytes).error == 0;
}

void writeSafely(std::string_view bytes) {
  // A terminal that takes nothing more has nothing more to be told.
  [[maybe_unused]] bool written = writeSafely(state.outputFd, bytes);
}

// The hand-back bytes of both paths, joined in a fixed buffer so that a
// handler can build them: the kitty entry popped when pushed, the modes a
// frame may have left on ended, what the caller puts between (the normal
// path's cursor move), the cursor shown in the user's shape, and what follows
// (a handler's line end, so that the shell's prompt starts on a fresh one).
// Async-signal-safe; a part that does not fit is left out.
class HandBackBytes {
 public:
  HandBackBytes(std::string_view between, std::string_view after) {
    if (state.kittyPushed != 0) add(sequences::kKittyPop);
    add(sequences::kHandBackModes);
    add(between);
    add(sequences::kHandBackCursor);
    add(after);
  }
  std::string_view view() const { return {bytes_.data(), used_}; }

 private:
  void add(std::string_view part) {
    if (part.size() > bytes_.size() - used_) return;
    for (char byte : part) bytes_[used_++] = byte;
  }

  std::array<char, 128> bytes_{};
  std::size_t used_ = 0;
};

// Async-signal-safe: the fixed report of a terminal whose modes could not be
// put back, so that the user knows why the shell behaves oddly.
constexpr std::string_view kModesNotRestored =
    "keldrane: the terminal's modes could not be restored (try: stty sane)\n";

void restoreModes() {
  if (!posix::setTerminalModes(state.terminalFd, TCSADRAIN, state.saved).ok()) {
    [[maybe_unused]] bool reported = writeSafely(STDERR_FILENO, kModesNotRestored);
  }
}

void handBackFromHandler() {
  if (state.taken == 0) return;
  writeSafely(HandBackBytes({}, sequences::kLineEnd).view());
  state.kittyPushed = 0;
  restoreModes();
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

// A full pipe already wakes the wait: a byte that does not fit is not missed.
void wake() {
  char byte = 1;
  if (state.pipeWrite >= 0) [[maybe_unused]]
    posix::Result written = posix::write(state.pipeWrite, &byte, 1);
}

// Also when still taken over: after a stop the handler never saw, the shell
// may have set its own modes. Raw modes that do not take leave the terminal as
// the shell set it, which the user can still type into.
void takeOverFromHandler() {
  [[maybe_unused]] posix::Result set =
      posix::setTerminalModes(state.terminalFd, TCSADRAIN, state.raw);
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
  // Fails only for a number that is no signal; every number here is one.
  [[maybe_unused]] posix::Result set = posix::setSignalAction(number, action);
}

// Raising a valid signal does not fail; the default action ends the program.
void raiseAgain(int number) {
  [[maybe_unused]] posix::Result raised = posix::raiseSignal(number);
}

void onEndingSignal(int number) {
  if (state.pendingOutput != nullptr) state.pendingOutput->writePendingFromHandler();
  if (state.terminalFd < 0) {
    // Without a terminal the signal's own action ends the program, as before
    // the handler was there.
    setAction(number, SIG_DFL);
    raiseAgain(number);
    return;
  }
  handBackFromHandler();
  posix::exitAtOnce(128 + number);
}

void onFatalSignal(int number) {
  handBackFromHandler();
  setAction(number, SIG_DFL);
  raiseAgain(number);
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
  [[maybe_unused]] posix::Result unblocked = posix::setSignalMask(SIG_UNBLOCK, stop, nullptr);
  raiseAgain(SIGTSTP);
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

// Puts our handler in place for each wanted signal, keeping the inherited
// action to put back.
void installHandlers(bool (*wanted)(const Handled&)) {
  if (state.installed) return;
  for (Handled& signal : handled) {
    // nohup, trap '' and a shell's background jobs ask for this signal to be
    // ignored; the program's caller keeps that choice.
    signal.ours = wanted(signal) && posix::signalAction(signal.number, signal.inherited).ok() &&
                  signal.inherited.sa_handler != SIG_IGN;
    if (signal.ours) setAction(signal.number, signal.handler);
  }
  state.installed = true;
}

}  // namespace

// sigprocmask fails only for an unknown "how"; these are the standard ones.
TerminalSignals::Block::Block() {
  [[maybe_unused]] posix::Result blocked =
      posix::setSignalMask(SIG_BLOCK, terminalSignalSet(), &previous_);
}

TerminalSignals::Block::~Block() {
  [[maybe_unused]] posix::Result restored = posix::setSignalMask(SIG_SETMASK, previous_, nullptr);
}

void TerminalSignals::install(int terminalFd, int outputFd, const termios& saved,
                              const termios& raw) {
  state.terminalFd = terminalFd;
  state.outputFd = outputFd;
  state.saved = saved;
  state.raw = raw;
  state.taken = 1;
  if (state.pipeRead < 0) {
    // Without the pipe a resize is drawn at the next key instead of at once.
    int fds[2];
    if (posix::pipe(fds, O_CLOEXEC | O_NONBLOCK).ok()) {
      state.pipeRead = fds[0];
      state.pipeWrite = fds[1];
    }
  }
  installHandlers([](const Handled&) { return true; });
}

void TerminalSignals::installWithoutTerminal() {
  // A gone reader ends the program by its own action: the bytes cannot go anywhere.
  installHandlers([](const Handled& signal) {
    return signal.handler == onEndingSignal && signal.number != SIGPIPE;
  });
}

void TerminalSignals::setPendingOutput(const FileTextStream* stream) {
  state.pendingOutput = stream;
}

void TerminalSignals::handBack(std::string_view cursorBytes) {
  if (state.taken == 0) return;
  if (!writeAll(state.outputFd, HandBackBytes(cursorBytes, {}).view())) {
    const std::string message = std::string("keldrane: the terminal's modes could not be reset: ") +
                                std::strerror(errno) + "\n";
    [[maybe_unused]] bool reported = writeSafely(STDERR_FILENO, message);
  }
  state.kittyPushed = 0;
  restoreModes();
  state.taken = 0;
}

namespace {

void setInherited(const Handled& signal) {
  [[maybe_unused]] posix::Result set = posix::setSignalAction(signal.number, signal.inherited);
}

}  // namespace

void TerminalSignals::uninstall() {
  if (!state.installed) return;
  for (Handled& signal : handled) {
    if (signal.ours) setInherited(signal);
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
  // As for every paint: a terminal that takes nothing has gone away.
  [[maybe_unused]] bool written = writeAll(state.outputFd, bytes);
}

int TerminalSignals::wakeFd() {
  return state.pipeRead;
}

SignalEvents TerminalSignals::takeEvents() {
  char buffer[64];
  if (state.pipeRead >= 0) {
    // Drained until it is empty (EAGAIN) or unusable.
    while (posix::read(state.pipeRead, buffer, sizeof buffer).value > 0) {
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
