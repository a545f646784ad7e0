// A run of the program in the page: the page's script starts it, and it ends
// on the key "0", a break or a run-time error report, with the exit status it
// would give a shell. The page may start it again: every run builds its
// console anew.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "app/menu.h"
#include "console/console.h"
#include "input/keyboard.h"
#include "runtime/arithmetic.h"
#include "runtime/program_end.h"
#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "terminal/terminal_sequences.h"
#include "web/page_bridge.h"
#include "web/page_printer.h"
#include "web/widget_display.h"
#include "web/widget_key_source.h"

namespace {

using namespace keldrane;

// The page has no environment: NO87 comes from its query string, and is shown
// as on a terminal, each byte as its code page 437 glyph, from its first
// non-blank on. Returns whether a line was written.
bool echoNo87() {
  std::optional<std::string> value = page::querySetting("NO87");
  if (!value) return false;
  std::string_view text = *value;
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  std::string line;
  for (char byte : text.substr(first)) {
    appendUtf8(line, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  }
  line += sequences::kLineEnd;
  page::writeToWidget(line);
  return true;
}

// The screen, the keyboard and the widget of one run; both streams are the
// console.
class PageConsole {
 public:
  explicit PageConsole(CursorPosition cursor)
      : keyboard_(keys_), screen_(cursor), display_(screen_), console_(screen_, keyboard_) {
    console_.setSleeper([](std::chrono::milliseconds duration) { page::sleepFor(duration); });
    console_.printerCopy().setOpener([] { return std::make_unique<PagePrinter>(); });
    console_.connectDisplay(&display_);
  }

  Console& console() { return console_; }

  // The key label line goes off at the end, as on a terminal.
  void end() {
    if (screen_.keyLabelsOn()) screen_.toggleKeyLabels();
  }

 private:
  WidgetKeySource keys_;
  Keyboard keyboard_;
  TextScreen screen_;
  WidgetDisplay display_;
  Console console_;
};

int report(Console& console, const RunTimeError& error) {
  try {
    return reportRunTimeError(console, error);
  } catch (const ProgramEnd&) {
    return kErrorExitStatus;
  }
}

int runMenu(Console& console) {
  try {
    MainMenu(console);
  } catch (const ProgramEnd& end) {
    return end.status();
  } catch (const RunTimeError& error) {
    return report(console, error);
  } catch (const std::bad_alloc&) {
    return report(console, RunTimeError(ErrorNumber::outOfStringSpace,
                                        placeOf(std::source_location::current())));
  }
}

}  // namespace

// The page calls this once per run and awaits its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int keldraneRun() {
  applyArithmeticSettings();
  // A paste arrives bracketed, so that its line ends never accept an entry.
  page::writeToWidget(sequences::kPasteOn);
  bool echoed = echoNo87();
  PageConsole host(CursorPosition{echoed ? 2 : 1, 1});
  int status = runMenu(host.console());
  host.end();
  return status;
}
