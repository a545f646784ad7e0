#include "terminal/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace keldrane {
namespace {

// Opened on the lowest free number, which is fd itself: the lower ones are valid.
bool reopenIfClosed(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  int opened = open("/dev/null", flags);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
  return true;
}

}  // namespace

int StandardStreams::outputFd() const {
  return outputClosed ? -1 : STDOUT_FILENO;
}

StandardStreams makeStandardStreamsValid() {
  StandardStreams streams;
  streams.inputClosed = reopenIfClosed(STDIN_FILENO, O_RDONLY);
  streams.outputClosed = reopenIfClosed(STDOUT_FILENO, O_WRONLY);
  reopenIfClosed(STDERR_FILENO, O_WRONLY);
  return streams;
}

}  // namespace keldrane
