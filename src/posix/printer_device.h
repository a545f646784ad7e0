#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace keldrane {

// Where the printer copy goes. A device that cannot take the bytes drops them:
// a printer never stops the program.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual void write(std::string_view bytes) = 0;
};

using PrinterOpener = std::function<std::unique_ptr<PrinterDevice>()>;

// The standard printer: the file named by KELDRANE_PRINTER (appended to) when
// that is set, otherwise a job for the lp spooler when it can be started,
// otherwise none (nullptr), and the copy is dropped.
std::unique_ptr<PrinterDevice> openStandardPrinter();

}  // namespace keldrane
