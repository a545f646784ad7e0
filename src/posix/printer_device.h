#pragma once

#include <memory>

#include "input/printer_device.h"

namespace keldrane {

// The standard printer: the file named by KELDRANE_PRINTER (appended to) when
// that is set, otherwise a job for the lp spooler when it can be started,
// otherwise none (nullptr), and the copy is dropped.
std::unique_ptr<PrinterDevice> openStandardPrinter();

}  // namespace keldrane
