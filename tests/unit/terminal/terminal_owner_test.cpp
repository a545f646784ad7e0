// The one owner of the terminal on a pseudo-terminal: the key modes sent at
// each take-over, the kitty entry popped once per push, the one hand-back
// sequence with what the caller puts in it, and the modes put back.
#include "terminal/terminal_owner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace keldrane {
namespace {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal_, 0);
  }
  ~PseudoTerminal() {
    close(terminal_);
    close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal() const { return terminal_; }
  // What the program wrote to the terminal since the last call.
  std::string written() const {
    std::string bytes;
    char buffer[256];
    ssize_t got;
    while ((got = read(master_, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

const std::string kPasteOn = "\x1b[?2004h";
const std::string kKittyPush = "\x1b[>1u";
const std::string kKittyPop = "\x1b[<u";
const std::string kModesOff = "\x1b[?2026l\x1b[?2004l\x1b[0m";
const std::string kCursorShown = "\x1b[0 q\x1b[?25h";

TEST(TerminalOwner, TakesOverAndHandsBackOnceAcrossAStop) {
  PseudoTerminal pty;
  termios saved{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &saved), 0);
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes reach the master as written

  TerminalOwner::takeOver(pty.terminal(), pty.terminal(), &saved, &raw);
  ASSERT_TRUE(TerminalOwner::isTakenOver());
  termios now{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &now), 0);
  EXPECT_EQ(now.c_lflag & ECHO, 0u) << "raw modes on";

  TerminalOwner::enableKeyModes(true);
  EXPECT_EQ(pty.written(), kPasteOn + kKittyPush);
  TerminalOwner::enableKeyModes(true);
  EXPECT_EQ(pty.written(), kPasteOn) << "the kitty entry is pushed once per take-over";

  // A stop: handed back as a handler does, then taken over again.
  WriteOutcome stopped = TerminalOwner::handBack({}, "\r\n", 0);
  EXPECT_EQ(stopped.error, 0);
  EXPECT_EQ(pty.written(), kKittyPop + kModesOff + kCursorShown + "\r\n");
  EXPECT_FALSE(TerminalOwner::isTakenOver());
  TerminalOwner::retake();
  EXPECT_EQ(pty.written(), kPasteOn + kKittyPush);

  // The end: the caller's placement inside the one sequence, then nothing more.
  EXPECT_EQ(TerminalOwner::handBack("\x1b[12;1H", {}, -1).error, 0);
  EXPECT_EQ(pty.written(), kKittyPop + kModesOff + "\x1b[12;1H" + kCursorShown);
  ASSERT_EQ(tcgetattr(pty.terminal(), &now), 0);
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), saved.c_lflag & (ECHO | ICANON)) << "modes put back";
  EXPECT_EQ(TerminalOwner::handBack("\x1b[1;1H", {}, -1).written, 0u);
  EXPECT_EQ(pty.written(), "") << "a second hand-back writes nothing";
}

}  // namespace
}  // namespace keldrane
