#include "posix/output_stream.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "posix/posix.h"

namespace keldrane {

WriteOutcome writeUntilStopped(int fd, std::string_view bytes) noexcept {
  WriteOutcome outcome;
  while (outcome.written < bytes.size()) {
    posix::Result written =
        posix::write(fd, bytes.data() + outcome.written, bytes.size() - outcome.written);
    if (!written.ok() || written.value == 0) {
      // A write that takes nothing makes no progress either.
      outcome.error = written.ok() ? EIO : written.error;
      break;
    }
    outcome.written += static_cast<std::size_t>(written.value);
  }
  return outcome;
}

bool waitUntilWritable(int fd, int timeoutMs) noexcept {
  pollfd entry{fd, POLLOUT, 0};
  posix::Result ready = posix::poll(&entry, 1, timeoutMs);
  return ready.ok() && ready.value > 0 && (entry.revents & POLLOUT) != 0;
}

WriteOutcome writeWaiting(int fd, std::string_view bytes, int patienceMs) noexcept {
  // Without a limit the wait goes in slices: what a failed wait means shows
  // in the next write.
  constexpr int kWaitSliceMs = 100;
  WriteOutcome total;
  for (;;) {
    WriteOutcome outcome = writeUntilStopped(fd, bytes.substr(total.written));
    total.written += outcome.written;
    total.error = outcome.error;
    if (outcome.error != EAGAIN) return total;
    if (patienceMs < 0) {
      posix::ignoreResult(waitUntilWritable(fd, kWaitSliceMs));
    } else if (!waitUntilWritable(fd, patienceMs)) {
      return total;
    }
  }
}

bool writeAll(int fd, std::string_view bytes) {
  WriteOutcome outcome = writeWaiting(fd, bytes, -1);
  if (outcome.error != 0) errno = outcome.error;
  return outcome.error == 0;
}

void FileTextStream::writePending() {
  std::size_t size = used_;
  if (size == 0) return;
  writing_ = 1;
  bool written = writeAll(fd_, std::string_view(buffer_.data(), size));
  int error = errno;
  used_ = 0;
  writing_ = 0;
  if (!written) throw OutputError(error);
}

void FileTextStream::writePendingFromHandler() const noexcept {
  if (writing_ != 0) return;
  std::size_t size = used_;
  std::atomic_signal_fence(std::memory_order_acquire);
  // What the descriptor does not take is lost with the program's end.
  posix::ignoreResult(writeUntilStopped(fd_, std::string_view(buffer_.data(), size)));
}

// SIGXFSZ is ignored while the message is written: a standard error over
// its file size limit fails the write with EFBIG instead of ending the
// program unreported with the signal's status.
bool writeMessage(int fd, std::string_view message) {
  struct sigaction previous {};
  const bool known = posix::signalAction(SIGXFSZ, previous).ok();
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  // Both calls fail only for a number that is no signal.
  if (known) posix::ignoreResult(posix::setSignalAction(SIGXFSZ, ignored));
  const bool written = writeAll(fd, message);
  if (known) posix::ignoreResult(posix::setSignalAction(SIGXFSZ, previous));
  return written;
}

int reportWriteError(int errorFd, int error) {
  // Standard error failing too leaves the exit status to tell.
  posix::ignoreResult(writeMessage(
      errorFd, std::string("keldrane: standard output: ") + std::strerror(error) + "\n"));
  return kWriteErrorExitStatus;
}

}  // namespace keldrane
