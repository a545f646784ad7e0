// The system-call seam: interrupted calls are made again, and a failure
// carries its error.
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

}  // namespace
}  // namespace keldrane
