// The KeyDecoder on arbitrary byte streams, fed in small pieces with time
// passing between them: it never crashes or hangs, never holds more than a
// small, fixed amount of memory, gives no more inputs than bytes arrived, and
// once the garbage has timed out a real key sequence is decoded again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "keys/key_decoder.h"

// The heap in use: the sanitizer's count where one runs, otherwise a count
// kept by replacing the global allocation functions.
#if defined(__SANITIZE_ADDRESS__)
#define KELDRANE_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELDRANE_FUZZ_ASAN 1
#endif
#endif

#ifdef KELDRANE_FUZZ_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

namespace {
std::size_t heapInUse() {
  return __sanitizer_get_current_allocated_bytes();
}
}  // namespace
#else
namespace {
std::size_t liveBytes = 0;  // one thread
std::size_t heapInUse() {
  return liveBytes;
}
}  // namespace

// Each block carries its size in front of it, so that delete can count it off.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + sizeof(std::max_align_t));
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveBytes += size;
  return static_cast<std::max_align_t*>(block) + 1;
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  std::max_align_t* block = static_cast<std::max_align_t*>(pointer) - 1;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}
#endif

namespace keldrane::fuzz {
namespace {

using std::chrono::milliseconds;

// The heap a decoder may hold beyond its empty state while nothing is taken
// out: a sequence kept for its end, the piece fed last and the queue's block.
// An input longer than this that is kept whole shows up.
constexpr std::size_t kHeldBytesLimit = 2048;
constexpr std::size_t kLongestPiece = 16;

class DecoderRun {
 public:
  explicit DecoderRun(std::uint8_t eraseByte) {
    decoder_.setEraseByte(eraseByte);
    baseline_ = heapInUse();
  }

  void feed(const std::string& bytes) {
    decoder_.feed(bytes);
    bytesFed_ += bytes.size();
    drain();
  }

  void advance(milliseconds elapsed) {
    decoder_.advance(elapsed);
    drain();
  }

  void expectCursorReport() { decoder_.expectCursorReport(); }

  // After a long quiet spell nothing waits for the timeout any more, and a
  // started reply waits only for a byte; the paste's closing sequence, as a
  // terminal would send it, ends a started reply and a paste alike.
  void checkRecovery() {
    advance(milliseconds{1000});
    require(decoder_.timeUntilFlush() == milliseconds::max(),
            "nothing waits for the timeout after it");
    feed("\x1b[201~");
    advance(milliseconds{1000});
    require(!decoder_.hasPartial(), "nothing waits after the paste end and the timeout");
    taken_.clear();
    feed("\x1b[A");
    require(!decoder_.hasPartial(), "a whole sequence does not wait");
    require(taken_.size() == 1, "the Up sequence gives one input");
    const auto* pressed = std::get_if<DecodedKey>(&taken_[0]);
    require(pressed != nullptr && pressed->key == KeyPress{0, 72},
            "the Up sequence after garbage is Up");
  }

 private:
  void drain() {
    while (decoder_.hasInput()) {
      taken_.push_back(decoder_.takeInput());
      ++inputsTaken_;
    }
    require(inputsTaken_ <= bytesFed_, "no more inputs than bytes");
    require(decoder_.hasPartial() || decoder_.timeUntilFlush() == milliseconds::max(),
            "no flush time without a partial sequence");
    require(!decoder_.hasPartial() || decoder_.timeUntilFlush() <= KeyDecoder::kEscapeTimeout ||
                decoder_.timeUntilFlush() == milliseconds::max(),
            "a partial sequence flushes within the timeout, or waits for bytes alone");
    const std::size_t held = heapInUse();
    require(held <= baseline_ + kHeldBytesLimit + taken_.capacity() * sizeof(DecodedInput),
            "the decoder's memory stays bounded");
    if (taken_.size() > 64) taken_.clear();
  }

  KeyDecoder decoder_;
  std::vector<DecodedInput> taken_;
  std::size_t baseline_ = 0;
  std::size_t bytesFed_ = 0;
  std::size_t inputsTaken_ = 0;
};

}  // namespace
}  // namespace keldrane::fuzz

// The first byte chooses the erase byte. Then each control byte says what
// comes: a piece of 1 to 16 bytes to feed, time passing (0 to 62 ms), or an
// expected cursor report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace keldrane;
  fuzz::InputReader input(data, size);
  fuzz::DecoderRun run((input.byte() & 1) != 0 ? 0x08 : 0x7F);
  while (!input.atEnd()) {
    const std::uint8_t control = input.byte();
    const unsigned argument = control >> 2U;
    if ((control & 3U) != 3U) {
      run.feed(input.text(argument % fuzz::kLongestPiece + 1));
    } else if (argument == 63) {
      run.expectCursorReport();
    } else {
      run.advance(std::chrono::milliseconds{argument});
    }
  }
  run.checkRecovery();
  return 0;
}
