// The buffered redirected output: what waits, when it is written, and that an
// ending signal writes it before the program goes.
#include "posix/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "terminal/terminal_owner.h"
#include "terminal/terminal_signals.h"

namespace keldrane {
namespace {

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

TEST(FileTextStream, HoldsTheBytesOverOperationEndsUntilTheyAreWritten) {
  Pipe pipe;
  FileTextStream stream(pipe.writeEnd());
  putText(stream, "ENTER VOLTAGE\r\n");
  stream.flush();
  EXPECT_EQ(pipe.drain(), "");
  EXPECT_EQ(stream.pendingBytes(), 15u);
  stream.writePending();
  EXPECT_EQ(pipe.drain(), "ENTER VOLTAGE\r\n");
  stream.writePending();
  EXPECT_EQ(pipe.drain(), "");
}

TEST(FileTextStream, AFullBufferIsWrittenAndTheRestWaits) {
  Pipe pipe;
  FileTextStream stream(pipe.writeEnd());
  std::string text;
  for (std::size_t i = 0; i < FileTextStream::kCapacity + 100; ++i)
    text += static_cast<char>('A' + i % 26);
  putText(stream, text);
  EXPECT_EQ(pipe.drain(), text.substr(0, FileTextStream::kCapacity));
  EXPECT_EQ(stream.pendingBytes(), 100u);
  stream.writePending();
  EXPECT_EQ(pipe.drain(), text.substr(FileTextStream::kCapacity));
}

TEST(FileTextStream, AFailedWriteIsReportedWithItsErrorAndNotRetried) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  FileTextStream stream(full);
  putText(stream, "1.591596E+17");
  try {
    stream.writePending();
    ADD_FAILURE() << "no error";
  } catch (const OutputError& error) {
    EXPECT_EQ(error.error(), ENOSPC);
  }
  EXPECT_EQ(stream.pendingBytes(), 0u);
  close(full);
}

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
