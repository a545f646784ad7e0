#include "terminal/output_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace keldrane {

bool writeAll(int fd, const std::string& bytes) {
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

void FileTextStream::flush() {
  if (pending_.empty()) return;
  bool written = writeAll(fd_, pending_);
  int error = errno;
  pending_.clear();
  if (!written) throw OutputError(error);
}

}  // namespace keldrane
