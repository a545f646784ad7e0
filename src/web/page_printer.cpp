#include "web/page_printer.h"

#include <cstdint>
#include <string>

#include "charset/control_codes.h"
#include "charset/cp437.h"
#include "web/page_bridge.h"

namespace keldrane {

void PagePrinter::write(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code == kCarriageReturn || code == kLineFeed) {
      text += byte;
    } else {
      appendUtf8(text, cp437ToUnicode(code));
    }
  }
  page::appendPrinterText(text);
}

}  // namespace keldrane
