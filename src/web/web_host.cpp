#include "web/web_host.h"

#include <algorithm>
#include <string>

#include "charset/cp437.h"
#include "screen/terminal_sequences.h"
#include "web/page_bridge.h"
#include "web/page_printer.h"

namespace keldrane {

WebHost::WebHost() : no87_(page::querySetting("NO87")) {}

// The widget shows every code as its code page 437 glyph, as a terminal does.
void WebHost::writeLineBeforeTakeOver(const Text& text) {
  page::writeToWidget(cp437ToUtf8(text) + std::string(sequences::kLineEnd));
  ++linesWritten_;
}

// The widget starts empty with its cursor at the top, below any line written
// before; a paste arrives bracketed, so that its line ends accept nothing.
StartedConsole WebHost::startConsole(const TextScreen& screen) {
  page::writeToWidget(sequences::kPasteOn);
  return StartedConsole{CursorPosition{std::min(1 + linesWritten_, TextScreen::kHeight), 1}, &keys_,
                        &display_.emplace(screen), nullptr};
}

void WebHost::sleepFor(std::chrono::milliseconds duration) {
  page::sleepFor(duration);
}

std::unique_ptr<PrinterDevice> WebHost::openPrinter() {
  return std::make_unique<PagePrinter>();
}

// The last screen stays in the widget with the cursor where the program left
// it, as a terminal's does; the page takes no more keys for this run and says
// how it ended.
void WebHost::handBack(const HandBack& shown) {
  page::writeToWidget(sequences::HandBackBytes(false, handBackPlacement(shown), {}).view());
}

}  // namespace keldrane
