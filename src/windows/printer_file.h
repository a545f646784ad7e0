#pragma once

#include <memory>

#include "input/printer_device.h"

namespace keldrane {

// The printer of the printer copy: the file named by KELDRANE_PRINTER,
// appended to, else the PRN device; nullptr when it cannot be opened.
std::unique_ptr<PrinterDevice> openWindowsPrinter();

}  // namespace keldrane
