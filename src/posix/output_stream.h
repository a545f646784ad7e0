#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace keldrane {

// Standard output could not take what the program wrote: the program ends
// with a message and a failure status, never as if all went well.
class OutputError {
 public:
  explicit OutputError(int error) : error_(error) {}
  int error() const { return error_; }  // the errno of the failed write

 private:
  int error_;
};

// Printed text on a redirected standard output, gathered in a fixed buffer
// and written in few calls: when the buffer is full, and when the program is
// about to wait (for input, in a pause) or ends. Nobody watches a redirected
// stream between operations, so the end of one does not write.
//
// The buffer is never reallocated, so an ending signal's handler can write
// what waits in it.
class FileTextStream final : public TextStream {
 public:
  static constexpr std::size_t kCapacity = 16 * 1024;

  explicit FileTextStream(int fd) : fd_(fd) {}
  // The explicit write at the end has reported any failure already.
  ~FileTextStream() override {
    try {
      writePending();
    } catch (const OutputError&) {
    }
  }
  FileTextStream(const FileTextStream&) = delete;
  FileTextStream& operator=(const FileTextStream&) = delete;

  // Throws OutputError when the buffer is full and the descriptor does not take it.
  void put(std::uint8_t code) override {
    if (used_ == kCapacity) writePending();
    buffer_[used_] = static_cast<char>(code);
    // The byte is in place before it is counted, for a handler that writes it.
    std::atomic_signal_fence(std::memory_order_release);
    used_ = used_ + 1;
  }
  // The end of an operation: the bytes wait for the next writePending.
  void flush() override {}
  // Writes what waits; throws OutputError when the descriptor does not take it.
  void writePending();
  // For a signal handler: writes what waits with async-signal-safe calls only,
  // unless the handler interrupted writePending, whose write the kernel has
  // taken in part already.
  void writePendingFromHandler() const noexcept;
  std::size_t pendingBytes() const { return used_; }

 private:
  int fd_;
  std::array<char, kCapacity> buffer_{};
  volatile std::size_t used_ = 0;
  volatile sig_atomic_t writing_ = 0;
};

// The status of a run whose standard output could not be written.
inline constexpr int kWriteErrorExitStatus = 1;

// Tells on errorFd that standard output failed with the errno error, as the
// standard tools do, and returns kWriteErrorExitStatus.
int reportWriteError(int errorFd, int error);
// Writes a message of the program's own in full, as writeAll, with the file
// size limit's signal ignored meanwhile, whatever the descriptor is.
bool writeMessage(int fd, std::string_view message);

// How far a write of all the bytes got: the count written, and the errno of
// the write that stopped it (EIO for one that took nothing), 0 when all went.
struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;
};

// Async-signal-safe: writes bytes to fd until all are written or a write
// fails, waiting for nothing; the one loop that every writer of the host uses.
WriteOutcome writeUntilStopped(int fd, std::string_view bytes) noexcept;

// Waits at most the timeout until fd can take more bytes; true when it can.
// Async-signal-safe.
bool waitUntilWritable(int fd, int timeoutMs) noexcept;

// Async-signal-safe: writeUntilStopped, and while a non-blocking descriptor is
// full, a wait of at most patienceMs for it to take more (negative: as long
// as it takes); a descriptor that stays full stops it with EAGAIN.
WriteOutcome writeWaiting(int fd, std::string_view bytes, int patienceMs) noexcept;

// Writes all of bytes to fd, waiting as long as a non-blocking descriptor is
// full; false, with errno set, when the descriptor cannot take them.
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);

}  // namespace keldrane
