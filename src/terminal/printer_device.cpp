#include "terminal/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace keldrane {
namespace {

// How long a full printer pipe may hold up the program before the rest of a
// chunk is dropped.
constexpr int kWritableWaitMs = 200;
// How long closing waits for the spooler to take its job.
constexpr int kSpoolerExitWaitMs = 500;

// write(2) with SIGPIPE held back, so that a reader that went away gives EPIPE
// instead of ending the program.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeOnly;
  sigset_t previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipeOnly, &previous);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  ssize_t written = ::write(fd, data, size);
  int savedErrno = errno;
  if (written < 0 && savedErrno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    timespec noWait{};
    while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = savedErrno;
  return written;
}

bool waitWritable(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, kWritableWaitMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & POLLOUT) != 0;
}

// A descriptor of our own opened non-blocking; once a write fails for good,
// everything after it is dropped.
class DescriptorPrinter : public PrinterDevice {
 public:
  explicit DescriptorPrinter(int fd) : fd_(fd) {}
  ~DescriptorPrinter() override { closeDescriptor(); }
  DescriptorPrinter(const DescriptorPrinter&) = delete;
  DescriptorPrinter& operator=(const DescriptorPrinter&) = delete;

  void write(std::string_view bytes) override {
    while (!broken_ && !bytes.empty()) {
      ssize_t written = writeWithoutSigpipe(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!waitWritable(fd_)) return;  // a stalled printer loses this chunk only
      } else {
        broken_ = true;
      }
    }
  }

 protected:
  void closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool broken_ = false;
};

std::unique_ptr<PrinterDevice> openPrinterFile(const char* path) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return nullptr;
  return std::make_unique<DescriptorPrinter>(fd);
}

// One print job: lp reads the copy from a pipe and spools it when the pipe closes.
class SpoolerPrinter final : public DescriptorPrinter {
 public:
  SpoolerPrinter(int fd, pid_t child) : DescriptorPrinter(fd), child_(child) {}
  ~SpoolerPrinter() override {
    closeDescriptor();
    // lp exits as soon as it has the job; a spooler that hangs is left behind
    // rather than holding up the program.
    for (int waited = 0; waited < kSpoolerExitWaitMs; waited += 10) {
      pid_t done = ::waitpid(child_, nullptr, WNOHANG);
      if (done == child_ || (done < 0 && errno != EINTR)) return;
      timespec tenMs{0, 10'000'000};
      ::nanosleep(&tenMs, nullptr);
    }
  }
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

 private:
  pid_t child_;
};

// Starts lp with the read end of a pipe as its standard input and its own
// output thrown away, so that its messages never land on the screen. No shell.
std::unique_ptr<PrinterDevice> startSpoolerJob() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_init(&attributes);
  // The child starts with default signal handling and nothing blocked,
  // whatever this program has set for itself.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  char program[] = "lp";
  char* argv[] = {program, nullptr};
  pid_t child = 0;
  int failed = ::posix_spawnp(&child, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    return nullptr;
  }
  int flags = ::fcntl(ends[1], F_GETFL);
  if (flags >= 0) ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  return std::make_unique<SpoolerPrinter>(ends[1], child);
}

}  // namespace

std::unique_ptr<PrinterDevice> openStandardPrinter() {
  const char* path = std::getenv("KELDRANE_PRINTER");
  if (path != nullptr && path[0] != '\0') return openPrinterFile(path);
  return startSpoolerJob();
}

}  // namespace keldrane
