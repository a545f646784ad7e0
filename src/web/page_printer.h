#pragma once

#include <string_view>

#include "input/printer_device.h"

namespace keldrane {

// The printer of a page: the copied text is kept by the page, which offers it
// as a text file. Each code page 437 byte becomes its glyph in UTF-8; line
// ends stay CR LF.
class PagePrinter final : public PrinterDevice {
 public:
  void write(std::string_view bytes) override;
};

}  // namespace keldrane
