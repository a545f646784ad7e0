#pragma once

#include <cstdint>
#include <string>

#include "console/text_screen.h"

namespace keldrane {

// Printed text on a redirected standard output: bytes gathered during an
// operation and written when it ends, so nothing is lost on any end.
class FileTextStream final : public TextStream {
 public:
  explicit FileTextStream(int fd) : fd_(fd) {}
  ~FileTextStream() override { flush(); }
  FileTextStream(const FileTextStream&) = delete;
  FileTextStream& operator=(const FileTextStream&) = delete;

  void put(std::uint8_t code) override { pending_.push_back(static_cast<char>(code)); }
  void flush() override;

 private:
  int fd_;
  std::string pending_;
};

// Writes all of bytes to fd, retrying after interruptions; false when the
// descriptor cannot take them.
bool writeAll(int fd, const std::string& bytes);

}  // namespace keldrane
