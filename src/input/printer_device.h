#pragma once

#include <functional>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace keldrane {

// Where the printer copy goes. A device that cannot take the bytes drops them:
// a printer never stops the program.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The line a printout gets where text was dropped, so that a gap in it is
// never silent.
inline std::string lostTextNotice(std::size_t count) {
  return "\r\n*** " + std::to_string(count) + " CHARACTERS NOT PRINTED ***\r\n";
}

// Opens the printer for one copy; nullptr when there is none, and the copy is dropped.
using PrinterOpener = std::function<std::unique_ptr<PrinterDevice>()>;

}  // namespace keldrane
