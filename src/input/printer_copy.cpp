/*
 * Collects screen output while the copy is on and passes it on at each flush, opening the printer
 * only once there is text.
 */
#include "input/printer_copy.h"

#include <utility>

namespace keldrane {

PrinterCopy::PrinterCopy(PrinterOpener opener) : opener_(std::move(opener)) {}

PrinterCopy::~PrinterCopy() {
  closeDevice();
}

void PrinterCopy::toggle() {
  if (on_) {
    closeDevice();
  } else {
    openTried_ = false;
  }
  on_ = !on_;
}

void PrinterCopy::characterWritten(std::uint8_t code) {
  if (on_) pending_.push_back(static_cast<char>(code));
}

void PrinterCopy::lineEnded() {
  if (on_) pending_ += "\r\n";
}

void PrinterCopy::flush() {
  if (pending_.empty()) return;
  if (device_ == nullptr && !openTried_) {
    openTried_ = true;  // one attempt per time the copy is switched on
    device_ = opener_();
  }
  if (device_ != nullptr) device_->write(pending_);
  // Also drops the text when no printer opened, so it cannot pile up.
  pending_.clear();
}

void PrinterCopy::closeDevice() {
  // Flushed first, or the last characters would miss the printer.
  flush();
  device_.reset();
}

}  // namespace keldrane
