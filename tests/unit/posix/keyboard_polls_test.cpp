// The keyboard fed by the real key sources through a pipe: a key goes from the
// descriptor to the one queue without an allocation per poll.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <variant>

#include "input/keyboard.h"
#include "posix/key_sources.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations += 1;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace keldrane {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(ends_), 0); }
  ~Pipe() {
    ::close(ends_[0]);
    if (ends_[1] >= 0) ::close(ends_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return ends_[0]; }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int ends_[2] = {-1, -1};
};

// Types the bytes of one round and takes every key they make; returns the
// number of keys taken.
int typeAndTake(Pipe& pipe, Keyboard& keyboard, const std::string& round, int rounds) {
  int keys = 0;
  for (int i = 0; i < rounds; ++i) {
    pipe.type(round);
    while (std::holds_alternative<KeyPress>(keyboard.take())) {
      ++keys;
    }
  }
  return keys;
}

TEST(KeyboardPolls, ARedirectedInputAllocatesNothingPerPoll) {
  Pipe pipe;
  ByteStreamKeySource source(pipe.readEnd());
  Keyboard keyboard(source);
  ASSERT_EQ(typeAndTake(pipe, keyboard, "12.5\n", 10), 50);
  const long before = allocations;
  EXPECT_EQ(typeAndTake(pipe, keyboard, "12.5\n", 1000), 5000);
  EXPECT_EQ(allocations - before, 0);
}

TEST(KeyboardPolls, TheTerminalsKeysAllocateNothingPerPoll) {
  Pipe pipe;
  DescriptorBytes bytes(pipe.readEnd());
  DecodingKeySource source(bytes);
  Keyboard keyboard(source);
  // A letter, an arrow, a letter with Alt and a two-byte character.
  const std::string round = "x\x1b[A\x1by\xc3\xa9";
  ASSERT_EQ(typeAndTake(pipe, keyboard, round, 10), 40);
  const long before = allocations;
  EXPECT_EQ(typeAndTake(pipe, keyboard, round, 1000), 4000);
  EXPECT_EQ(allocations - before, 0);
}

}  // namespace
}  // namespace keldrane
