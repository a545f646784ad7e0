#pragma once

#include <memory>
#include <optional>
#include <string>

#include "input/printer_device.h"

namespace keldrane {

// The standard printer: the file named by KELDRANE_PRINTER (appended to) when
// that is set, otherwise a job for the lp spooler when it can be started,
// otherwise none (nullptr), and the copy is dropped.
std::unique_ptr<PrinterDevice> openStandardPrinter();

// The first failure of a printer copy in this run, once, as the line that
// tells it ("keldrane: printer copy: NAME: REASON"): a printer that could not
// be opened, or that failed for good. Nothing when every copy went through.
std::optional<std::string> takePrinterFailure();

}  // namespace keldrane
