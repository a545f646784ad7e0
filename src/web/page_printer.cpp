#include "web/page_printer.h"

#include <algorithm>
#include <string>

#include "charset/cp437.h"
#include "web/page_bridge.h"

namespace keldrane {

// Line by line, so that the line ends stay line ends.
void PagePrinter::write(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    text += cp437ToUtf8(bytes.substr(0, end));
    if (end < bytes.size()) text += bytes[end++];
    bytes.remove_prefix(end);
  }
  page::appendPrinterText(text);
}

}  // namespace keldrane
