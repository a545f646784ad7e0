/*
 * Turns the system calls' convention of a negative return plus errno into a Result that carries
 * both. Some calls pass through retried, which repeats them after an interruption; others go once
 * through fromCall. isForegroundGroup, isTerminal and spawn build their successes by hand, since
 * the raw return there means something else.
 */
#include "posix/posix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace keldrane::posix {
namespace {

// Must run directly after the call, before anything else can change errno. A success reports 0,
// because errno may still hold an older failure.
Result fromCall(long value) {
  return value < 0 ? Result{value, errno} : Result{value, 0};
}

// The one place where an interrupted call is made again. Async-signal-safe
// when the call is.
template <class Call>
Result retried(Call call) {
  for (;;) {
    long value = call();
    if (value >= 0 || errno != EINTR) return fromCall(value);
  }
}

}  // namespace

Result write(int fd, const void* data, std::size_t size) {
  // A short count is still a success; the caller has to write the rest.
  return retried([&] { return static_cast<long>(::write(fd, data, size)); });
}

Result read(int fd, void* buffer, std::size_t size) {
  return retried([&] { return static_cast<long>(::read(fd, buffer, size)); });
}

Result setTerminalModes(int fd, int when, const termios& modes) {
  return retried([&] { return static_cast<long>(::tcsetattr(fd, when, &modes)); });
}

Result discardTerminalInput(int fd) {
  return retried([&] { return static_cast<long>(::tcflush(fd, TCIFLUSH)); });
}

Result setSignalMask(int how, const sigset_t& set, sigset_t* previous) {
  return fromCall(::sigprocmask(how, &set, previous));
}

Result setSignalAction(int number, const struct sigaction& action) {
  return fromCall(::sigaction(number, &action, nullptr));
}

Result raiseSignal(int number) {
  return fromCall(::raise(number));
}

Result isForegroundGroup(int terminalFd) {
  pid_t foreground = ::tcgetpgrp(terminalFd);
  if (foreground < 0) return fromCall(foreground);
  // Both answers carry error 0, so ok() alone does not mean foreground.
  return Result{foreground == ::getpgrp() ? 1 : 0, 0};
}

pid_t processId() {
  return ::getpid();
}

void exitAtOnce(int status) {
  ::_exit(status);
}

Result poll(pollfd* fds, nfds_t count, int timeoutMs) {
  // Each retry waits the full timeoutMs again, so signals can stretch the total.
  return retried([&] { return static_cast<long>(::poll(fds, count, timeoutMs)); });
}

// CLOCK_MONOTONIC always exists on Linux; the call cannot fail for it.
long monotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 12 s and 345,678,901 ns give 12,345 ms.
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

Result terminalModes(int fd, termios& modes) {
  return retried([&] { return static_cast<long>(::tcgetattr(fd, &modes)); });
}

Result windowSize(int fd, winsize& size) {
  return retried([&] { return static_cast<long>(::ioctl(fd, TIOCGWINSZ, &size)); });
}

Result isTerminal(int fd) {
  // isatty returns 0 both for a plain no and for a failure, so errno decides between them and must
  // not hold an older value.
  errno = 0;
  int answer = ::isatty(fd);
  // Not a terminal is an answer, not a failure.
  if (answer == 1 || errno == ENOTTY || errno == EINVAL || errno == 0) return Result{answer, 0};
  return Result{-1, errno};
}

Result open(const char* path, int flags, mode_t mode) {
  return retried([&] { return static_cast<long>(::open(path, flags, mode)); });
}

Result close(int fd) {
  // Linux releases the descriptor even when close is interrupted: it is never
  // closed again, which could close one opened meanwhile.
  return fromCall(::close(fd));
}

Result duplicateTo(int fd, int target) {
  return retried([&] { return static_cast<long>(::dup2(fd, target)); });
}

Result pipe(int (&ends)[2], int flags) {
  // pipe2 sets the flags as it creates the ends, so with O_CLOEXEC there is no gap in which a
  // spawned child could inherit them.
  return fromCall(::pipe2(ends, flags));
}

Result descriptorFlags(int fd) {
  return fromCall(::fcntl(fd, F_GETFD));
}

Result statusFlags(int fd) {
  return fromCall(::fcntl(fd, F_GETFL));
}

Result setStatusFlags(int fd, int flags) {
  return fromCall(::fcntl(fd, F_SETFL, flags));
}

Result signalAction(int number, struct sigaction& current) {
  return fromCall(::sigaction(number, nullptr, &current));
}

Result pendingSignals(sigset_t& pending) {
  return fromCall(::sigpending(&pending));
}

Result takePendingSignal(const sigset_t& set) {
  timespec noWait{};
  // With nothing pending this fails at once with EAGAIN.
  return retried([&] { return static_cast<long>(::sigtimedwait(&set, nullptr, &noWait)); });
}

Result waitForChild(pid_t child, int options) {
  // With WNOHANG, value 0 means the child is still running.
  return retried([&] { return static_cast<long>(::waitpid(child, nullptr, options)); });
}

Result sleepFor(long nanoseconds) {
  // tv_nsec must stay below one billion: 1,500,000,000 becomes 1 s and 500,000,000 ns.
  timespec duration{nanoseconds / 1'000'000'000L, nanoseconds % 1'000'000'000L};
  return fromCall(::nanosleep(&duration, nullptr));
}

Result spawn(const char* program, const posix_spawn_file_actions_t& actions,
             const posix_spawnattr_t& attributes, char* const argv[]) {
  pid_t child = 0;
  int failed = ::posix_spawnp(&child, program, &actions, &attributes, argv, environ);
  // posix_spawnp returns the error number itself, a positive value that fromCall would take for
  // success.
  if (failed != 0) return Result{-1, failed};
  return Result{child, 0};
}

}  // namespace keldrane::posix
