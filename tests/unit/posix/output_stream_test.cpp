// The buffered redirected output: what waits, when it is written, and what a
// failed write reports.
#include "posix/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pipe_fixture.h"

namespace keldrane {
namespace {

TEST(FileTextStream, HoldsTheBytesOverOperationEndsUntilTheyAreWritten) {
  Pipe pipe;
  FileTextStream stream(pipe.writeEnd());
  putText(stream, "ENTER VOLTAGE\r\n");
  stream.flush();
  EXPECT_EQ(pipe.drain(), "");
  // "ENTER VOLTAGE" is 13 bytes, and the carriage return and line feed make 15.
  EXPECT_EQ(stream.pendingBytes(), 15u);
  stream.writePending();
  EXPECT_EQ(pipe.drain(), "ENTER VOLTAGE\r\n");
  // With nothing pending, a second write must not send the same bytes again.
  stream.writePending();
  EXPECT_EQ(pipe.drain(), "");
}

TEST(FileTextStream, AFullBufferIsWrittenAndTheRestWaits) {
  Pipe pipe;
  FileTextStream stream(pipe.writeEnd());
  std::string text;
  // The letters repeat only after 26 bytes, so a byte lost or doubled where the buffer is cut
  // shifts the text and shows in the comparison.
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
  // The exception is caught by hand because its error number is checked too, not just its type.
  try {
    stream.writePending();
    ADD_FAILURE() << "no error";
  } catch (const OutputError& error) {
    EXPECT_EQ(error.error(), ENOSPC);
  }
  // The bytes are given up with the failure, so a later write does not send them again.
  EXPECT_EQ(stream.pendingBytes(), 0u);
  close(full);
}

// Every size, a single byte too, is written whole and counted as written.
TEST(WriteUntilStopped, WritesEverySizeWhole) {
  // Nothing reads until the write has returned, so even the largest size, 64 KiB, has to fit in
  // the pipe; the fixture asks for 1 MiB.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
    SCOPED_TRACE(size);
    Pipe pipe;
    const std::string bytes(size, 'x');
    WriteOutcome outcome = writeUntilStopped(pipe.writeEnd(), bytes);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.written, size);
    EXPECT_EQ(pipe.drain(), bytes);
  }
}

}  // namespace
}  // namespace keldrane
