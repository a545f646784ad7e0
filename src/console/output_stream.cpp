/*
 * Writes buffered output to a descriptor by two paths. writePending goes through writeAll, which
 * waits while the descriptor is busy, and throws OutputError on failure; writePendingFromHandler
 * makes bare write calls and gives up silently. Through writing_ the first path keeps the second
 * off a buffer it is writing.
 */
#include "console/output_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace keldrane {

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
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
  // Emptied even after a failure, so the same bytes are not tried again.
  used_ = 0;
  writing_ = 0;
  if (!written) throw OutputError(error);
}

void FileTextStream::writePendingFromHandler() const noexcept {
  // Part of the buffer may be out already, and writing it here would repeat it.
  if (writing_ != 0) return;
  const char* next = buffer_.data();
  std::size_t left = used_;
  std::atomic_signal_fence(std::memory_order_acquire);
  while (left > 0) {
    ssize_t written = ::write(fd_, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

int reportWriteError(int errorFd, int error) {
  writeAll(errorFd, std::string("keldrane: standard output: ") + std::strerror(error) + "\n");
  return kWriteErrorExitStatus;
}

}  // namespace keldrane
