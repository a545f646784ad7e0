#pragma once

#include <cstdint>

namespace keldrane {

// The display: shows the model on a real console. It hears when the console
// must show the model and the bell, which a model of cells cannot show.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  // The end of an operation, or of the update that groups several.
  virtual void screenChanged() {}
  virtual void bell() {}
};

// The copy tap: hears the printed text, wherever it lands, as the printer
// copy needs it.
class CopyTap {
 public:
  virtual ~CopyTap() = default;
  // Every character that text output writes, and every line end, a wrap
  // after column 80 included.
  virtual void characterWritten(std::uint8_t code) = 0;
  virtual void lineEnded() = 0;
  // The end of an operation: what the tap holds may go on now.
  virtual void flush() {}
};

// A plain byte stream (standard output that is not the console).
class TextStream {
 public:
  virtual ~TextStream() = default;
  virtual void put(std::uint8_t code) = 0;
  // The end of an operation. A stream that nobody watches may hold the bytes
  // until the program waits or ends.
  virtual void flush() = 0;
};

// Printed text on a stream in place of the cells: each line end as CR LF, and
// the column the next character lands in, counted for the fit rule and tabs.
class PrintStream {
 public:
  explicit PrintStream(TextStream& stream) : stream_(&stream) {}

  void put(std::uint8_t code) {
    stream_->put(code);
    column_ += 1;
  }
  void endLine();
  void flush() { stream_->flush(); }
  int column() const { return column_; }

 private:
  TextStream* stream_;
  int column_ = 1;
};

}  // namespace keldrane
