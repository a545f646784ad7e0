#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "input/printer_device.h"
#include "screen/text_screen.h"

namespace keldrane {

// The printer copy: a tap between the screen and its display. Everything the
// screen reports goes on to the display; while the copy is on, every character
// that text output writes also goes to the printer, a line end as CR LF.
class PrinterCopy final : public ScreenListener {
 public:
  explicit PrinterCopy(PrinterOpener opener);
  ~PrinterCopy() override;
  PrinterCopy(const PrinterCopy&) = delete;
  PrinterCopy& operator=(const PrinterCopy&) = delete;

  // Where the printer is opened from (tests put a recorder in its place).
  void setOpener(PrinterOpener opener) { opener_ = std::move(opener); }
  // The listener that shows the screen (the terminal); may be null.
  void setDownstream(ScreenListener* downstream) { downstream_ = downstream; }

  // On if it was off, off if it was on. Each time the copy is on the printer
  // is opened when the first character comes, and closed when it goes off.
  void toggle();
  bool isOn() const { return on_; }

  void screenChanged() override;
  void bell() override;
  void characterWritten(std::uint8_t code) override;
  void lineEnded() override;

 private:
  void flush();
  void closeDevice();

  PrinterOpener opener_;
  std::unique_ptr<PrinterDevice> device_;
  ScreenListener* downstream_ = nullptr;
  std::string pending_;
  bool on_ = false;
  bool openTried_ = false;
};

}  // namespace keldrane
