// The terminal's keys through a descriptor: a sequence that straddles two
// reads of a large arrival is one key, however late the second read comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "keys/decoding_key_source.h"
#include "posix/key_sources.h"

namespace keldrane {
namespace {

struct Recorder final : KeyReceiver {
  void receiveKey(KeyPress key) override { keys.push_back(key); }
  void receivePauseRequest() override {}
  void receivePrinterCopyRequest() override {}
  std::vector<KeyPress> keys;
};

TEST(DescriptorKeys, ASequenceAcrossAFullBufferIsOneKeyWhenTheRestIsReadLate) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // The Esc of Up is the last byte of the first buffer; the rest waits in the pipe.
  const std::string typed = std::string(KeySource::kLargestArrival - 1, 'a') + "\x1b[A";
  ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  DescriptorBytes bytes(ends[0]);
  DecodingKeySource source(bytes);
  Recorder received;
  source.collect(received);
  // Later than the escape timeout: the bytes were there all along.
  std::this_thread::sleep_for(KeyDecoder::kEscapeTimeout * 2);
  source.collect(received);
  ASSERT_EQ(received.keys.size(), KeySource::kLargestArrival);
  EXPECT_EQ(received.keys.back(), (KeyPress{0, 72}));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace keldrane
