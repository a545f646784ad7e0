#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "screen/text_screen.h"
#include "windows/win32.h"

namespace keldrane {

// Standard output could not take what the program wrote: the program ends
// with a message and a failure status, never as if all went well.
class WriteError {
 public:
  explicit WriteError(DWORD error) : error_(error) {}
  DWORD error() const { return error_; }  // GetLastError of the failed write

 private:
  DWORD error_;
};

// Writes all of the bytes to the file or pipe; the error of the write that
// stopped it, 0 when all went.
DWORD writeAllTo(HANDLE handle, std::string_view bytes);

// Printed text on a redirected standard output, gathered in a fixed buffer
// and written when it is full and when the program is about to wait or ends.
class HandleTextStream final : public TextStream {
 public:
  static constexpr std::size_t kCapacity = 16 * 1024;

  explicit HandleTextStream(HANDLE handle) : handle_(handle) {}
  // The explicit write at the end has reported any failure already.
  ~HandleTextStream() override {
    try {
      writePending();
    } catch (const WriteError&) {
    }
  }
  HandleTextStream(const HandleTextStream&) = delete;
  HandleTextStream& operator=(const HandleTextStream&) = delete;

  // Throws WriteError when the buffer is full and the handle does not take it.
  void put(std::uint8_t code) override {
    if (used_ == kCapacity) writePending();
    buffer_[used_++] = static_cast<char>(code);
  }
  void flush() override {}
  // Throws WriteError when the handle does not take what waits.
  void writePending();

 private:
  HANDLE handle_;
  std::array<char, kCapacity> buffer_{};
  std::size_t used_ = 0;
};

// The system's message for an error, without its line end.
std::string systemMessage(DWORD error);

// Tells on standard error that standard output failed, as the standard tools
// do, and returns the exit status of a write error.
int reportWriteError(DWORD error);

}  // namespace keldrane
