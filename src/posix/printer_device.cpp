#include "posix/printer_device.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "posix/output_stream.h"
#include "posix/posix.h"

namespace keldrane {
namespace {

// How long a full printer pipe may hold up the program before the rest of a
// chunk is dropped.
constexpr int kWritableWaitMs = 200;
// How long closing waits for room for the notice of lost text.
constexpr int kClosingNoticeWaitMs = 1000;
// The spooler jobs started and not yet reaped; more than this many slow
// spoolers at once are left to init when the program ends.
constexpr std::size_t kMaxUnreapedJobs = 64;

// Holds SIGPIPE back while it lives, so that a reader that went away gives
// EPIPE instead of ending the program; the SIGPIPE a write of its own raised
// is taken before it is let through. The mask calls cannot fail with these
// arguments; when the SIGPIPE state cannot be read, one already pending is
// assumed, so that none is swallowed.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    posix::ignoreResult(posix::setSignalMask(SIG_BLOCK, pipeOnly_, &previous_));
    sigset_t pending;
    pendingBefore_ = !posix::pendingSignals(pending).ok() || sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    if (raised_ && !pendingBefore_) posix::ignoreResult(posix::takePendingSignal(pipeOnly_));
    posix::ignoreResult(posix::setSignalMask(SIG_SETMASK, previous_, nullptr));
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  // The outcome of a write made while it lives.
  WriteOutcome note(WriteOutcome outcome) {
    if (outcome.error == EPIPE) raised_ = true;
    return outcome;
  }

 private:
  sigset_t pipeOnly_;
  sigset_t previous_;
  bool pendingBefore_ = false;
  bool raised_ = false;
};

// The first failure of the run, kept without allocating, told at the end.
struct PrinterFailure {
  std::array<char, 512> line{};
  bool noted = false;
};

PrinterFailure firstFailure;

void notePrinterFailure(std::string_view name, int error) {
  if (firstFailure.noted) return;
  firstFailure.noted = true;
  std::snprintf(
      firstFailure.line.data(), firstFailure.line.size(), "keldrane: printer copy: %.*s: %s\n",
      static_cast<int>(std::min<std::size_t>(name.size(), 300)), name.data(), std::strerror(error));
}

// A descriptor of our own opened non-blocking. A printer that stays full for
// the whole wait loses the rest of that chunk, and every chunk after it until
// it takes bytes again, without waiting again; the first bytes it takes then
// are the notice of what was lost. Once a write fails for good, everything
// after it is dropped.
class DescriptorPrinter : public PrinterDevice {
 public:
  // name: the printer as a user knows it, for the report of its failure.
  DescriptorPrinter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~DescriptorPrinter() override { closeDescriptor(); }
  DescriptorPrinter(const DescriptorPrinter&) = delete;
  DescriptorPrinter& operator=(const DescriptorPrinter&) = delete;

  void write(std::string_view bytes) override {
    if (lost_ != 0 && !writeNotice()) {
      lost_ += bytes.size();
      return;
    }
    if (broken_) return;
    PipeSignalHeld held;
    WriteOutcome outcome = held.note(writeWaiting(fd_, bytes, kWritableWaitMs));
    if (outcome.error == EAGAIN) {
      lost_ += bytes.size() - outcome.written;
    } else if (outcome.error != 0) {
      breaks(outcome.error);
    }
  }

 protected:
  // Text lost since the printer last took any is told at the end of the
  // printout, as soon as the printer has room for the notice, for a while. A
  // printer that fails at close has lost the end of the copy, which a
  // printer is allowed to do.
  void closeDescriptor() {
    if (fd_ < 0) return;
    if (lost_ != 0 && !broken_) {
      PipeSignalHeld held;
      posix::ignoreResult(
          held.note(writeWaiting(fd_, lostTextNotice(lost_), kClosingNoticeWaitMs)));
      lost_ = 0;
    }
    posix::ignoreResult(posix::close(fd_));
    fd_ = -1;
  }

 private:
  // True once the notice of the lost text is written; false while the
  // printer is still full.
  // The notice is shorter than PIPE_BUF: a pipe takes it whole or not at all.
  bool writeNotice() {
    if (broken_) return false;
    const std::string notice = lostTextNotice(lost_);
    PipeSignalHeld held;
    WriteOutcome outcome = held.note(writeWaiting(fd_, notice, 0));
    if (outcome.written > 0) {
      lost_ = 0;
      return true;
    }
    if (outcome.error != EAGAIN) breaks(outcome.error);
    return false;
  }

  void breaks(int error) {
    broken_ = true;
    notePrinterFailure(name_, error);
  }

  int fd_;
  std::string name_;
  bool broken_ = false;
  std::size_t lost_ = 0;  // characters dropped since the printer last took any
};

std::unique_ptr<PrinterDevice> openPrinterFile(const char* path) {
  posix::Result fd =
      posix::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (!fd.ok()) {
    notePrinterFailure(path, fd.error);
    return nullptr;
  }
  return std::make_unique<DescriptorPrinter>(static_cast<int>(fd.value), path);
}

// The spoolers of closed jobs that had not ended yet: each is reaped, without
// waiting, at the next job's start or end, so that none stays a zombie.
class UnreapedJobs {
 public:
  void add(pid_t child) {
    reap();
    for (pid_t& slot : children_) {
      if (slot == 0) {
        slot = child;
        return;
      }
    }
  }
  void reap() {
    for (pid_t& slot : children_) {
      if (slot == 0) continue;
      posix::Result done = posix::waitForChild(slot, WNOHANG);
      if (!done.ok() || done.value == slot) slot = 0;
    }
  }

 private:
  std::array<pid_t, kMaxUnreapedJobs> children_{};
};

UnreapedJobs unreapedJobs;

// One print job: lp reads the copy from a pipe and spools it when the pipe
// closes. Closing never waits for the spooler: one that is slow, or hangs,
// is reaped later.
class SpoolerPrinter final : public DescriptorPrinter {
 public:
  SpoolerPrinter(int fd, pid_t child) : DescriptorPrinter(fd, "lp"), child_(child) {}
  ~SpoolerPrinter() override {
    closeDescriptor();
    unreapedJobs.add(child_);
  }
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

 private:
  pid_t child_;
};

// Starts lp with the read end of a pipe as its standard input and its own
// output thrown away, so that its messages never land on the screen. No shell.
std::unique_ptr<PrinterDevice> startSpoolerJob() {
  unreapedJobs.reap();
  int ends[2];
  if (!posix::pipe(ends, O_CLOEXEC).ok()) return nullptr;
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
  posix::Result child = posix::spawn(program, actions, attributes, argv);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child has its own copy of the read end; the write end is dropped with
  // the job. A close that fails has nothing left to do.
  posix::ignoreResult(posix::close(ends[0]));
  if (!child.ok()) {
    posix::ignoreResult(posix::close(ends[1]));
    return nullptr;
  }
  // Non-blocking, so that a stalled spooler costs a chunk and not the
  // program; should that fail, the job goes on as a blocking pipe.
  posix::Result flags = posix::statusFlags(ends[1]);
  if (flags.ok()) {
    posix::ignoreResult(posix::setStatusFlags(ends[1], static_cast<int>(flags.value) | O_NONBLOCK));
  }
  return std::make_unique<SpoolerPrinter>(ends[1], static_cast<pid_t>(child.value));
}

}  // namespace

std::optional<std::string> takePrinterFailure() {
  if (!firstFailure.noted || firstFailure.line[0] == '\0') return std::nullopt;
  std::string line = firstFailure.line.data();
  firstFailure.line[0] = '\0';
  return line;
}

std::unique_ptr<PrinterDevice> openStandardPrinter() {
  const char* path = std::getenv("KELDRANE_PRINTER");
  if (path != nullptr && path[0] != '\0') return openPrinterFile(path);
  return startSpoolerJob();
}

}  // namespace keldrane
