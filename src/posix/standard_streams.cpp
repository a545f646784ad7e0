#include "posix/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/posix.h"

namespace keldrane {
namespace {

// Opened on the lowest free number, which is fd itself: the lower ones are valid.
// When /dev/null cannot be had, fd stays closed: a write to it fails and is
// reported, a read from it is the end of the input.
bool reopenIfClosed(int fd, int flags) {
  if (!posix::descriptorFlags(fd).failedWith(EBADF)) return false;
  posix::Result opened = posix::open("/dev/null", flags);
  if (opened.ok() && opened.value != fd) {
    const int spare = static_cast<int>(opened.value);
    posix::ignoreResult(posix::duplicateTo(spare, fd));
    posix::ignoreResult(posix::close(spare));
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
