#include "terminal/output_stream.h"

#include <cerrno>
#include <cstring>

#include "terminal/posix.h"

namespace keldrane {

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    posix::Result written = posix::write(fd, bytes.data() + done, bytes.size() - done);
    if (written.ok() && written.value > 0) {
      done += static_cast<std::size_t>(written.value);
    } else if (written.failedWith(EAGAIN)) {
      // A full non-blocking descriptor: wait until it drains. What a failed
      // wait means shows in the next write.
      pollfd ready{fd, POLLOUT, 0};
      [[maybe_unused]] posix::Result waited = posix::poll(&ready, 1, 100);
    } else {
      // A write that takes nothing makes no progress either.
      errno = written.ok() ? EIO : written.error;
      return false;
    }
  }
  return true;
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
  const char* next = buffer_.data();
  std::size_t left = used_;
  std::atomic_signal_fence(std::memory_order_acquire);
  while (left > 0) {
    posix::Result written = posix::write(fd_, next, left);
    // What the descriptor does not take is lost with the program's end.
    if (!written.ok() || written.value == 0) return;
    next += written.value;
    left -= static_cast<std::size_t>(written.value);
  }
}

int reportWriteError(int errorFd, int error) {
  // Standard error failing too leaves the exit status to tell.
  [[maybe_unused]] bool reported =
      writeAll(errorFd, std::string("keldrane: standard output: ") + std::strerror(error) + "\n");
  return kWriteErrorExitStatus;
}

}  // namespace keldrane
