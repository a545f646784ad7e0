/*
 * Runs ByteStreamKeys and HandleTextStream against anonymous pipes whose two ends the test itself
 * holds. On the input side, bytes go into a pipe, waitForInput and collect alternate, and a
 * Collected receiver gathers the keys into a string to compare with what was written. On the
 * output side the stream writes and the test examines the read end. Input ends only once the write
 * end is closed, so a wait without limit needs bytes still to come or a closed write end.
 */
#include "windows/byte_stream_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "windows/handle_output.h"

namespace keldrane {
namespace {

using std::chrono::milliseconds;

class Collected final : public KeyReceiver {
 public:
  void receiveKey(KeyPress key) override {
    EXPECT_EQ(key.scanCode, 0);
    bytes += static_cast<char>(key.character);
  }
  void receivePauseRequest() override { ADD_FAILURE() << "a byte stream has no host keys"; }
  void receivePrinterCopyRequest() override { ADD_FAILURE() << "a byte stream has no host keys"; }
  std::string bytes;
};

// An anonymous pipe: what the program reads, and the end a test writes.
class Pipe {
 public:
  // The requested buffer is 65536 bytes. Some tests write all their input before anything reads,
  // on the same thread, so a write that did not fit would block for good.
  Pipe() { EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 1 << 16)); }
  ~Pipe() {
    closeWriteEnd();
    closeReadEnd();
  }
  HANDLE readEnd() const { return read_; }
  HANDLE writeEnd() const { return write_; }
  void write(const std::string& bytes) { ASSERT_EQ(writeAllTo(write_, bytes), 0u); }
  // Clearing the handle lets a test close an end early and the destructor run afterwards without
  // closing it twice.
  void closeWriteEnd() {
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }
  void closeReadEnd() {
    if (read_ != nullptr) CloseHandle(read_);
    read_ = nullptr;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

// Waits without limit, as the key wait does, until the keys come or the input ends.
std::string collectUntil(ByteStreamKeys& keys, std::size_t count) {
  Collected collected;
  // One collect may deliver several bytes, so the result can be longer than count; it is shorter
  // only when the input ends first.
  while (collected.bytes.size() < count && !keys.atEnd()) {
    keys.waitForInput(milliseconds(-1));
    keys.collect(collected);
  }
  return collected.bytes;
}

TEST(ByteStreamKeysTest, EveryByteIsAKeyUnchanged) {
  Pipe pipe;
  std::string bytes = "4\r\n\x1b\x00\xff 0";
  bytes[4] = '\0';
  pipe.write(bytes);
  ByteStreamKeys keys(pipe.readEnd());
  EXPECT_EQ(collectUntil(keys, bytes.size()), bytes);
  // The write end is still open, so having read everything is not yet the end.
  EXPECT_FALSE(keys.atEnd());
}

TEST(ByteStreamKeysTest, TheEndOfTheInputEndsTheKeysAfterTheLastByte) {
  Pipe pipe;
  pipe.write("81");
  pipe.closeWriteEnd();
  ByteStreamKeys keys(pipe.readEnd());
  // Asks for three bytes where two exist, so the loop can only leave through atEnd.
  EXPECT_EQ(collectUntil(keys, 3), "81");
  EXPECT_TRUE(keys.atEnd());
}

TEST(ByteStreamKeysTest, TheWaitReturnsWhenBytesArriveLater) {
  Pipe pipe;
  ByteStreamKeys keys(pipe.readEnd());
  Collected none;
  keys.waitForInput(milliseconds(20));
  keys.collect(none);
  EXPECT_EQ(none.bytes, "");
  std::thread writer([&pipe] { pipe.write("9"); });
  EXPECT_EQ(collectUntil(keys, 1), "9");
  writer.join();
}

TEST(ByteStreamKeysTest, ReadsOneChunkAheadAtMost) {
  Pipe pipe;
  const std::string input(3 * ByteStreamKeys::kChunk, 'x');
  pipe.write(input);
  pipe.closeWriteEnd();
  ByteStreamKeys keys(pipe.readEnd());
  std::size_t total = 0;
  while (!keys.atEnd()) {
    keys.waitForInput(milliseconds(-1));
    // A fresh receiver each round makes its size that of a single collect.
    Collected collected;
    keys.collect(collected);
    EXPECT_LE(collected.bytes.size(), ByteStreamKeys::kChunk);
    EXPECT_LE(collected.bytes.size(), KeySource::kLargestArrival);
    total += collected.bytes.size();
  }
  EXPECT_EQ(total, input.size());
}

TEST(HandleTextStreamTest, WritesWhatWaitsOnlyWhenAsked) {
  Pipe pipe;
  HandleTextStream stream(pipe.writeEnd());
  for (char c : std::string("OHMS\r\n")) stream.put(static_cast<std::uint8_t>(c));
  stream.flush();
  DWORD waiting = 0;
  // Peeking counts the bytes in the pipe without removing them, which shows that flush alone sent
  // nothing.
  ASSERT_TRUE(PeekNamedPipe(pipe.readEnd(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 0u);
  stream.writePending();
  char buffer[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(pipe.readEnd(), buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "OHMS\r\n");
}

TEST(HandleTextStreamTest, AClosedReaderIsAWriteError) {
  Pipe pipe;
  pipe.closeReadEnd();
  HandleTextStream stream(pipe.writeEnd());
  stream.put('4');
  EXPECT_THROW(stream.writePending(), WriteError);
}

}  // namespace
}  // namespace keldrane
