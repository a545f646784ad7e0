/*
 * Redirects a descriptor with dup2, returning silently when open or pipe fails.
 */
#include "child_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace keldrane::e2e {

void openOnto(int descriptor, const std::string& path, int flags) {
  int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) return;
  dup2(fd, descriptor);
  close(fd);
}

void pipeWithGoneReaderOnto(int descriptor) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // With no read end left, a write raises SIGPIPE, or fails with EPIPE where that signal is
  // ignored.
  close(fds[0]);
  dup2(fds[1], descriptor);
  close(fds[1]);
}

}  // namespace keldrane::e2e
