#include "posix/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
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

using Handler = void (*)(int, siginfo_t*, void*);

void onEndingSignal(int number, siginfo_t* info, void*);
void onStop(int number, siginfo_t*, void*);
void onContinue(int number, siginfo_t*, void*);
void onResize(int number, siginfo_t*, void*);

struct Handled {
  int number;
  Handler handler;
  struct sigaction inherited;
  bool ours;
};

// Every catchable signal whose default action ends the process (SIGPIPE too:
// a standard output whose reader has gone), then the stop, the continue and
// the resize. The real-time signals are numbered only at run time.
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                       SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                       SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                       SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
// Raised by the code itself: holding them back would not stop them.
constexpr std::array kSynchronousSignals = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

class HandledTable {
 public:
  HandledTable() {
    for (int number : kEndingSignals) add(number, onEndingSignal);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) add(number, onEndingSignal);
    add(SIGTSTP, onStop);
    add(SIGCONT, onContinue);
    add(SIGWINCH, onResize);
  }
  Handled* begin() { return entries_.data(); }
  Handled* end() { return entries_.data() + count_; }

 private:
  void add(int number, Handler handler) {
    if (count_ < entries_.size()) entries_[count_++] = Handled{number, handler, {}, false};
  }
  std::array<Handled, 64> entries_{};
  std::size_t count_ = 0;
};

HandledTable handled;

bool isSynchronous(int number) {
  for (int synchronous : kSynchronousSignals) {
    if (synchronous == number) return true;
  }
  return false;
}

// The signals held back around a change of the terminal: all of ours but the
// synchronous ones, which come from the code itself and cannot wait.
sigset_t terminalSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const Handled& signal : handled) {
    if (!isSynchronous(signal.number)) sigaddset(&set, signal.number);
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

// What was typed at the program's screen and never read (the rest of a paste,
// keys on a terminal that only shows the screen) is discarded, not left for
// the shell to run.
void restoreModes() {
  // Flushed while still raw, so that nothing is echoed; the modes then take
  // with a flush of whatever came in between. A terminal that cannot flush
  // leaves the bytes to the shell, as before.
  [[maybe_unused]] posix::Result flushed = posix::discardTerminalInput(state.terminalFd);
  if (!posix::setTerminalModes(state.terminalFd, TCSAFLUSH, state.saved).ok()) {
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

void setAction(int number, Handler handler) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_mask = terminalSignalSet();
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  // Fails only for a number that is no signal; every number here is one.
  [[maybe_unused]] posix::Result set = posix::setSignalAction(number, action);
}

void setDefaultAction(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  [[maybe_unused]] posix::Result set = posix::setSignalAction(number, action);
}

void unblock(std::initializer_list<int> numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (int number : numbers) sigaddset(&set, number);
  // Fails only for an unknown "how".
  [[maybe_unused]] posix::Result unblocked = posix::setSignalMask(SIG_UNBLOCK, set, nullptr);
}

// The signal again with its default action, so that the process ends as the
// signal says (its status, a core dump where that is the default). Only an
// action that does not end it returns; the status then says the same.
[[noreturn]] void endBySignal(int number) {
  setDefaultAction(number);
  unblock({number});
  [[maybe_unused]] posix::Result raised = posix::raiseSignal(number);
  posix::exitAtOnce(128 + number);
}

// A file size limit passed by a write of our own: the write fails with EFBIG
// and takes the path of every write error. The kernel sends it as if from the
// process itself; sent by anyone else, it ends the run.
bool isOwnFileSizeLimit(int number, const siginfo_t* info) {
  return number == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
         info->si_pid == posix::processId();
}

void onEndingSignal(int number, siginfo_t* info, void*) {
  if (isOwnFileSizeLimit(number, info)) return;
  if (state.pendingOutput != nullptr) state.pendingOutput->writePendingFromHandler();
  handBackFromHandler();
  endBySignal(number);
}

// Whether the program's group is the terminal's foreground one; a stop of the
// whole group may already have let the shell take the terminal back, and the
// terminal is then the shell's to set.
bool inForeground() {
  return posix::isForegroundGroup(state.terminalFd).value == 1;
}

void onStop(int, siginfo_t*, void*) {
  int saved = errno;
  if (inForeground()) handBackFromHandler();
  // Handed back or not, the terminal is not ours until the continue.
  state.taken = 0;
  setDefaultAction(SIGTSTP);
  // Stopped and continued already, by the terminal while the shell held it:
  // the continue waits, and a stop now would outlast the "fg" that sent it.
  sigset_t pending;
  sigemptyset(&pending);
  bool continued = posix::pendingSignals(pending).ok() && sigismember(&pending, SIGCONT) == 1;
  // The handler runs with SIGTSTP blocked; unblocked, the default action
  // happens inside raise() instead of re-entering this handler on return.
  unblock({SIGTSTP, SIGCONT});
  if (!continued) [[maybe_unused]]
    posix::Result raised = posix::raiseSignal(SIGTSTP);
  // Running again: after SIGCONT, whose handler has taken the terminal over,
  // or at once when the stop was discarded (the kernel ignores it for an
  // orphaned process group).
  setAction(SIGTSTP, onStop);
  if (state.taken == 0) takeOverFromHandler();
  errno = saved;
}

void onContinue(int, siginfo_t*, void*) {
  int saved = errno;
  takeOverFromHandler();
  errno = saved;
}

void onResize(int, siginfo_t*, void*) {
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
