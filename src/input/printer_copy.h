#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "input/printer_device.h"
#include "screen/screen_outputs.h"

namespace keldrane {

// The printer copy: the screen's copy tap. While it is on, every character
// that text output writes also goes to the printer, a line end as CR LF,
// gathered into one write at the end of each operation.
class PrinterCopy final : public CopyTap {
 public:
  explicit PrinterCopy(PrinterOpener opener);
  ~PrinterCopy() override;
  PrinterCopy(const PrinterCopy&) = delete;
  PrinterCopy& operator=(const PrinterCopy&) = delete;

  // Where the printer is opened from (tests put a recorder in its place).
  void setOpener(PrinterOpener opener) { opener_ = std::move(opener); }

  // On if it was off, off if it was on. Each time the copy is on the printer
  // is opened when the first character comes, and closed when it goes off.
  void toggle();
  bool isOn() const { return on_; }

  void characterWritten(std::uint8_t code) override;
  void lineEnded() override;
  void flush() override;

 private:
  void closeDevice();

  PrinterOpener opener_;
  std::unique_ptr<PrinterDevice> device_;
  std::string pending_;
  bool on_ = false;
  bool openTried_ = false;
};

}  // namespace keldrane
