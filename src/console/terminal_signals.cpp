/*
 * Gives the terminal back when a signal ends or stops the program, and takes it over again on
 * resume. install stores the saved and raw modes in one global state, which the handlers read
 * because they receive nothing but a signal number. Resize and resume only set a flag and write a
 * byte to a pipe; takeEvents, called outside the handlers, collects both.
 */
#include "console/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace keldrane {
namespace {

// Reset attributes, default cursor shape, cursor shown: the hand-back bytes.
constexpr char kRestoreBytes[] = "\x1b[0m\x1b[0 q\x1b[?25h\r\n";

struct SignalState {
  int terminalFd = -1;
  termios saved{};
  termios raw{};
  int pipeRead = -1;
  int pipeWrite = -1;
  // The flags are volatile sig_atomic_t because handlers and normal code both touch them, and such
  // an access cannot be seen half done.
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t kittyKeys = 0;
  bool installed = false;
};

SignalState state;

// SIGPIPE too: a redirected standard output whose reader has gone would
// otherwise kill the program with the terminal still in raw mode.
constexpr std::array<int, 5> kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeSafely(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

constexpr char kKittyOff[] = "\x1b[<u";
constexpr char kKittyOn[] = "\x1b[>1u";

void handBackFromHandler() {
  if (state.kittyKeys != 0) writeSafely(state.terminalFd, kKittyOff, sizeof kKittyOff - 1);
  writeSafely(state.terminalFd, kRestoreBytes, sizeof kRestoreBytes - 1);
  // The mode comes last, and TCSADRAIN lets the restore bytes go out before it changes.
  tcsetattr(state.terminalFd, TCSADRAIN, &state.saved);
}

// The pipe does not block, so a full one cannot hang the handler; the byte lost then is not
// needed, as the pipe is readable already. errno is put back for the code that was interrupted.
void wake() {
  int saved = errno;
  char byte = 1;
  if (state.pipeWrite >= 0) [[maybe_unused]]
    ssize_t ignored = write(state.pipeWrite, &byte, 1);
  errno = saved;
}

void onEndingSignal(int number) {
  handBackFromHandler();
  // _exit runs no destructors or exit handlers, which are not safe inside a signal handler. The
  // status follows the shell's rule: SIGTERM, 15, gives 143.
  _exit(128 + number);
}

void onFatalSignal(int number) {
  handBackFromHandler();
  // With the default action back, the raised signal ends the process as that signal, so the parent
  // sees the true cause.
  signal(number, SIG_DFL);
  raise(number);
}

void takeOverFromHandler() {
  tcsetattr(state.terminalFd, TCSADRAIN, &state.raw);
  if (state.kittyKeys != 0) writeSafely(state.terminalFd, kKittyOn, sizeof kKittyOn - 1);
  state.resumed = 1;
  wake();
}

void onStop(int) {
  int saved = errno;
  handBackFromHandler();
  signal(SIGTSTP, SIG_DFL);
  // The handler runs with SIGTSTP blocked; unblocked, the default action
  // happens inside raise() instead of re-entering this handler on return.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Running again: after SIGCONT, or at once when the stop was discarded (the
  // kernel ignores it for an orphaned process group).
  signal(SIGTSTP, onStop);
  takeOverFromHandler();
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  takeOverFromHandler();
  errno = saved;
}

void onResize(int) {
  state.resized = 1;
  wake();
}

void setHandler(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

}  // namespace

void TerminalSignals::install(int terminalFd, const termios& saved, const termios& raw) {
  // Filled in before any handler is set, since a signal may arrive right after.
  state.terminalFd = terminalFd;
  state.saved = saved;
  state.raw = raw;
  // The pipe is made once and kept across uninstall, so a later install reuses the same
  // descriptors.
  if (state.pipeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      state.pipeRead = fds[0];
      state.pipeWrite = fds[1];
    }
  }
  for (int number : kEndingSignals) setHandler(number, onEndingSignal);
  for (int number : kFatalSignals) setHandler(number, onFatalSignal);
  setHandler(SIGTSTP, onStop);
  setHandler(SIGCONT, onContinue);
  setHandler(SIGWINCH, onResize);
  state.installed = true;
}

void TerminalSignals::uninstall() {
  if (!state.installed) return;
  for (int number : kEndingSignals) signal(number, SIG_DFL);
  for (int number : kFatalSignals) signal(number, SIG_DFL);
  for (int number : {SIGTSTP, SIGCONT, SIGWINCH}) signal(number, SIG_DFL);
  state.installed = false;
}

void TerminalSignals::setKittyKeys(bool on) {
  state.kittyKeys = on ? 1 : 0;
}

// Is -1 until install has made the pipe.
int TerminalSignals::wakeFd() {
  return state.pipeRead;
}

SignalEvents TerminalSignals::takeEvents() {
  char buffer[64];
  // Drained before the flags are read: a signal that lands after the drain leaves its byte, so the
  // next wait on the pipe returns at once.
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
