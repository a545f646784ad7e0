// The system-call seam: interrupted calls are made again, and a terminal whose
// modes cannot be put back at the hand-back says so on standard error.
#include "posix/posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "terminal/terminal.h"

namespace keldrane {
namespace {

std::atomic<int> interruptions{0};

void countInterruption(int) {
  interruptions += 1;
}

// Interrupts the calls of this thread every millisecond while it lives; the
// handler is installed without SA_RESTART, so each interruption is an EINTR.
class Interrupter {
 public:
  Interrupter() {
    struct sigaction action {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    itimerval every{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~Interrupter() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

 private:
  struct sigaction previous_ {};
};

TEST(Posix, InterruptedCallsAreMadeAgain) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  interruptions = 0;
  std::thread writer;
  posix::Result got;
  posix::Result ready;
  char byte = 0;
  {
    Interrupter interrupter;
    writer = std::thread([&] {
      // Only the reading thread takes the interruptions.
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds{60});
      EXPECT_EQ(::write(ends[1], "k", 1), 1);
    });
    pollfd entry{ends[0], POLLIN, 0};
    ready = posix::poll(&entry, 1, -1);
    got = posix::read(ends[0], &byte, 1);
  }
  writer.join();
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_GT(interruptions, 0) << "the calls were never interrupted";
  EXPECT_TRUE(ready.ok());
  EXPECT_EQ(ready.value, 1);
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(got.value, 1);
  EXPECT_EQ(byte, 'k');
}

TEST(Posix, AFailureCarriesItsErrorNumber) {
  char byte = 0;
  posix::Result got = posix::read(-1, &byte, 1);
  EXPECT_FALSE(got.ok());
  EXPECT_TRUE(got.failedWith(EBADF));
  EXPECT_EQ(got.value, -1);
}

// What the code writes to standard error while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    EXPECT_EQ(::pipe(ends_), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends_[1], STDERR_FILENO);
  }
  ~StandardErrorCapture() { restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  std::string taken() {
    restore();
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(ends_[1]);
    saved_ = -1;
  }

  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(Posix, AHandBackWhoseModesDoNotTakeIsReported) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  std::string reported;
  {
    Terminal screenTerminal(terminal, terminal);
    screenTerminal.takeOver();
    ASSERT_TRUE(screenTerminal.isTakenOver());
    ::close(master);  // the terminal goes away: its modes can no longer be set
    StandardErrorCapture standardError;
    screenTerminal.handBack(HandBack{});
    reported = standardError.taken();
  }
  ::close(terminal);
  EXPECT_NE(reported.find("the terminal's modes could not be restored"), std::string::npos)
      << reported;
}

}  // namespace
}  // namespace keldrane
