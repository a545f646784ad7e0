// A terminal whose modes cannot be put back at the hand-back says so on
// standard error.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace keldrane {
namespace {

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
