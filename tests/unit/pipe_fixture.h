#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "posix/output_stream.h"

namespace keldrane {

// A pipe whose read end never waits, so a test sees exactly what was written.
class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
  }
  ~Pipe() {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int writeEnd() const { return fds_[1]; }
  void closeWriteEnd() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything written so far; with the write end closed, up to its end.
  std::string drain() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

void putText(FileTextStream& stream, const std::string& text) {
  for (char byte : text) stream.put(static_cast<std::uint8_t>(byte));
}

}  // namespace keldrane
