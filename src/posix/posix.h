#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

// The program's one seam to the operating system: every system call goes
// through here. A call interrupted by a signal (EINTR) is made again, here and
// nowhere else; every result says whether the call worked and, if not, why, so
// that no caller can take a failure for success. The functions marked
// async-signal-safe are the only ones a signal handler uses.
namespace keldrane::posix {

// What a call returned: its value (a count, a descriptor, a process), or -1
// and the errno of the failure.
struct [[nodiscard]] Result {
  long value = 0;
  int error = 0;

  bool ok() const { return error == 0; }
  bool failedWith(int number) const { return error == number; }
};

// Drops a result on purpose: the comment at the call says why its failure
// changes nothing there. Async-signal-safe.
template <class Value>
constexpr void ignoreResult(const Value& /*result*/) noexcept {}

// Async-signal-safe.
Result write(int fd, const void* data, std::size_t size);
Result read(int fd, void* buffer, std::size_t size);
Result setTerminalModes(int fd, int when, const termios& modes);
Result discardTerminalInput(int fd);  // all received and not yet read
Result setSignalMask(int how, const sigset_t& set, sigset_t* previous);
Result setSignalAction(int number, const struct sigaction& action);
Result raiseSignal(int number);
Result pendingSignals(sigset_t& pending);
// Value 1 when the terminal's foreground process group is the program's.
Result isForegroundGroup(int terminalFd);
pid_t processId();
[[noreturn]] void exitAtOnce(int status);
Result poll(pollfd* fds, nfds_t count, int timeoutMs);
// The monotonic clock in milliseconds, for a deadline.
long monotonicMilliseconds();

// For the normal path only.
Result terminalModes(int fd, termios& modes);
Result windowSize(int fd, winsize& size);
Result isTerminal(int fd);  // value 1 when fd is a terminal
Result open(const char* path, int flags, mode_t mode = 0);
Result close(int fd);
Result duplicateTo(int fd, int target);
Result pipe(int (&ends)[2], int flags);
Result descriptorFlags(int fd);  // F_GETFD
Result statusFlags(int fd);      // F_GETFL
Result setStatusFlags(int fd, int flags);
Result signalAction(int number, struct sigaction& current);
Result takePendingSignal(const sigset_t& set);  // sigtimedwait without waiting
Result waitForChild(pid_t child, int options);
Result sleepFor(long nanoseconds);
// posix_spawnp: value is the child's process id.
Result spawn(const char* program, const posix_spawn_file_actions_t& actions,
             const posix_spawnattr_t& attributes, char* const argv[]);

}  // namespace keldrane::posix
