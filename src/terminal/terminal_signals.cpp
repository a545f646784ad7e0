#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <initializer_list>

#include "posix/output_stream.h"
#include "posix/posix.h"
#include "screen/terminal_sequences.h"
#include "terminal/terminal_owner.h"

namespace keldrane {
namespace {

struct SignalState {
  int pipeRead = -1;
  int pipeWrite = -1;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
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

// A handler's hand-back: waits for nothing, and ends the line so that the
// shell's prompt starts on a fresh one.
void handBackFromHandler() {
  posix::ignoreResult(TerminalOwner::handBack({}, sequences::kLineEnd, 0));
}

// A full pipe already wakes the wait: a byte that does not fit is not missed.
void wake() {
  char byte = 1;
  if (state.pipeWrite >= 0) posix::ignoreResult(posix::write(state.pipeWrite, &byte, 1));
}

void takeOverFromHandler() {
  TerminalOwner::retake();
  state.resumed = 1;
  wake();
}

void setAction(int number, Handler handler) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_mask = terminalSignalSet();
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  // Fails only for a number that is no signal; every number here is one.
  posix::ignoreResult(posix::setSignalAction(number, action));
}

void setDefaultAction(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  posix::ignoreResult(posix::setSignalAction(number, action));
}

void unblock(std::initializer_list<int> numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (int number : numbers) sigaddset(&set, number);
  // Fails only for an unknown "how".
  posix::ignoreResult(posix::setSignalMask(SIG_UNBLOCK, set, nullptr));
}

// The signal again with its default action, so that the process ends as the
// signal says (its status, a core dump where that is the default). Only an
// action that does not end it returns; the status then says the same.
[[noreturn]] void endBySignal(int number) {
  setDefaultAction(number);
  unblock({number});
  posix::ignoreResult(posix::raiseSignal(number));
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
  return posix::isForegroundGroup(TerminalOwner::modesFd()).value == 1;
}

void onStop(int, siginfo_t*, void*) {
  int saved = errno;
  if (inForeground()) handBackFromHandler();
  TerminalOwner::release();
  setDefaultAction(SIGTSTP);
  // Stopped and continued already, by the terminal while the shell held it:
  // the continue waits, and a stop now would outlast the "fg" that sent it.
  sigset_t pending;
  sigemptyset(&pending);
  bool continued = posix::pendingSignals(pending).ok() && sigismember(&pending, SIGCONT) == 1;
  // The handler runs with SIGTSTP blocked; unblocked, the default action
  // happens inside raise() instead of re-entering this handler on return.
  unblock({SIGTSTP, SIGCONT});
  if (!continued) posix::ignoreResult(posix::raiseSignal(SIGTSTP));
  // Running again: after SIGCONT, whose handler has taken the terminal over,
  // or at once when the stop was discarded (the kernel ignores it for an
  // orphaned process group).
  setAction(SIGTSTP, onStop);
  if (!TerminalOwner::isTakenOver()) takeOverFromHandler();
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
  posix::ignoreResult(posix::setSignalMask(SIG_BLOCK, terminalSignalSet(), &previous_));
}

TerminalSignals::Block::~Block() {
  posix::ignoreResult(posix::setSignalMask(SIG_SETMASK, previous_, nullptr));
}

void TerminalSignals::install() {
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

namespace {

void setInherited(const Handled& signal) {
  posix::ignoreResult(posix::setSignalAction(signal.number, signal.inherited));
}

}  // namespace

void TerminalSignals::uninstall() {
  if (!state.installed) return;
  for (Handled& signal : handled) {
    if (signal.ours) setInherited(signal);
  }
  state.installed = false;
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
