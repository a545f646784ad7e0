// What every fuzz target shares: a failed property aborts with a message (a
// crash to libFuzzer and to the replay main alike), and a reader of the
// input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <string_view>

namespace keldrane::fuzz {

// Ends the run when a property does not hold.
inline void require(bool holds, std::string_view what,
                    std::source_location where = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u: property failed: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(what.size()), what.data());
  std::abort();
}

// Reads the fuzz input front to back; past its end every read gives zeros.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool atEnd() const { return next_ >= size_; }
  std::size_t remaining() const { return atEnd() ? 0 : size_ - next_; }

  std::uint8_t byte() { return atEnd() ? 0 : data_[next_++]; }

  // A signed 16-bit value, low byte first: the range of the screen operations' arguments.
  int int16() {
    auto low = static_cast<unsigned>(byte());
    auto high = static_cast<unsigned>(byte());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
  }

  // Up to count bytes as text.
  std::string text(std::size_t count) {
    if (count > remaining()) count = remaining();
    std::string taken(reinterpret_cast<const char*>(data_ + next_), count);
    next_ += count;
    return taken;
  }

  std::string rest() { return text(remaining()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace keldrane::fuzz
