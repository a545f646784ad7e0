#include "terminal/output_stream.h"

#include <cerrno>

#include "terminal/posix.h"

namespace keldrane {

bool writeAll(int fd, const std::string& bytes) {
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

void FileTextStream::flush() {
  if (pending_.empty()) return;
  bool written = writeAll(fd_, pending_);
  int error = errno;
  pending_.clear();
  if (!written) throw OutputError(error);
}

}  // namespace keldrane
