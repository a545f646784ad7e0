#include "web/web_host.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "charset/cp437.h"
#include "screen/terminal_sequences.h"
#include "web/page_bridge.h"
#include "web/page_printer.h"

namespace keldrane {

WebHost::WebHost() : no87_(page::querySetting("NO87")) {}

// The widget shows every code as its code page 437 glyph, as a terminal does.
void WebHost::writeLineBeforeTakeOver(const Text& text) {
  std::string line;
  for (char code : text) appendUtf8(line, cp437ToUnicode(static_cast<std::uint8_t>(code)));
  line += sequences::kLineEnd;
  page::writeToWidget(line);
  ++linesWritten_;
}

// The widget starts empty with its cursor at the top, below any line written
// before; a paste arrives bracketed, so that its line ends accept nothing.
CursorPosition WebHost::takeOver(KeyReceiver& /*typed*/) {
  takenOver_ = true;
  page::writeToWidget(sequences::kPasteOn);
  return CursorPosition{std::min(1 + linesWritten_, TextScreen::kHeight), 1};
}

ScreenListener* WebHost::showScreen(const TextScreen& screen) {
  return &display_.emplace(screen);
}

void WebHost::sleepFor(std::chrono::milliseconds duration) {
  page::sleepFor(duration);
}

std::unique_ptr<PrinterDevice> WebHost::openPrinter() {
  return std::make_unique<PagePrinter>();
}

// The last screen stays in the widget; the page takes no more keys for this
// run and says how it ended.
void WebHost::handBack() {
  if (!takenOver_ || handedBack_) return;
  handedBack_ = true;
  page::writeToWidget(sequences::kPasteOff);
}

}  // namespace keldrane
