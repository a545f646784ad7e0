#pragma once

#include <cstdint>
#include <string>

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

// Printed text on a redirected standard output: bytes gathered during an
// operation and written when it ends, so nothing is lost on any end.
class FileTextStream final : public TextStream {
 public:
  explicit FileTextStream(int fd) : fd_(fd) {}
  // The explicit flush at the end has reported any failure already.
  ~FileTextStream() override {
    try {
      flush();
    } catch (const OutputError&) {
    }
  }
  FileTextStream(const FileTextStream&) = delete;
  FileTextStream& operator=(const FileTextStream&) = delete;

  void put(std::uint8_t code) override { pending_.push_back(static_cast<char>(code)); }
  // Throws OutputError when the descriptor does not take the bytes.
  void flush() override;

 private:
  int fd_;
  std::string pending_;
};

// Writes all of bytes to fd, retrying after interruptions; false when the
// descriptor cannot take them.
[[nodiscard]] bool writeAll(int fd, const std::string& bytes);

}  // namespace keldrane
