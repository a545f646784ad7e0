// The signal handlers and the buffered redirected output: an ending signal
// writes what waits before the terminal is handed back and the program goes.
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "pipe_fixture.h"
#include "posix/output_stream.h"
#include "terminal/terminal_owner.h"

namespace keldrane {
namespace {

// In a child, as the program stands between two waits: bytes in the buffer,
// then an ending signal. They are written, and the signal still ends the child.
TEST(FileTextStream, AnEndingSignalWritesWhatWaitsAndStillEndsTheProgram) {
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    Pipe pipe;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      static FileTextStream stream(pipe.writeEnd());
      {
        TerminalSignals::Block block;
        TerminalSignals::installWithoutTerminal();
        TerminalSignals::setPendingOutput(&stream);
      }
      putText(stream, "ENERGY IN JOULES: 500\r\n");
      raise(number);
      _exit(0);
    }
    pipe.closeWriteEnd();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << number << ": " << status;
    EXPECT_EQ(pipe.drain(), "ENERGY IN JOULES: 500\r\n") << number;
  }
}

// With the screen on a terminal and the printed text redirected: the bytes
// reach the stream before the terminal is handed back and the program exits.
TEST(FileTextStream, AnEndingSignalWithATerminalWritesWhatWaitsBeforeTheHandBack) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slavePath = ptsname(master);
  Pipe pipe;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    tcgetattr(slave, &modes);
    static FileTextStream stream(pipe.writeEnd());
    {
      TerminalSignals::Block block;
      TerminalOwner::takeOver(slave, slave, &modes, &modes);
      TerminalSignals::install();
      TerminalSignals::setPendingOutput(&stream);
    }
    putText(stream, "REACTANCE IN OHMS       = 2652.661\r\n");
    raise(SIGTERM);
    _exit(0);
  }
  pipe.closeWriteEnd();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(pipe.drain(), "REACTANCE IN OHMS       = 2652.661\r\n");
}

}  // namespace
}  // namespace keldrane
