#include "app/program_ends.h"

#include <chrono>
#include <variant>

#include "runtime/arithmetic.h"
#include "runtime/program_end.h"

namespace keldrane {
namespace {

// Before the closing wait takes a key: keys held down when the report appeared
// are dropped after it.
constexpr std::chrono::milliseconds kClosingPause{250};

// Waits for one key press, or for the end of the keys. A request made
// meanwhile is for nothing: the program ends.
void waitForKeyPress(Keyboard& keyboard) {
  for (;;) {
    const KeyboardEvent event = keyboard.take();
    if (std::holds_alternative<KeyPress>(event) || std::holds_alternative<InputEnded>(event)) {
      return;
    }
    if (std::holds_alternative<NoInputYet>(event)) keyboard.waitForInput();
  }
}

}  // namespace

int reportRunTimeError(Console& console, const RunTimeError& error) {
  // The fault may have come from anywhere; the report starts from known settings.
  applyArithmeticSettings();
  TextScreen& screen = console.screen();
  screen.newLine();
  screen.writeText(reportLine(error));
  screen.newLine();
  closingWait(console);
  return kErrorExitStatus;
}

int reportBreak(Console& console) {
  console.keyboard().discardTypeAhead();
  console.screen().writeText("*Break*");
  closingWait(console);
  return kNormalExitStatus;
}

void closingWait(Console& console) {
  if (!console.bothStreamsAreConsole()) return;
  TextScreen& screen = console.screen();
  screen.newLine();
  screen.writeText("Hit any key to return to system");
  console.sleepFor(kClosingPause);
  console.keyboard().discardTypeAhead();
  // A two-code key leaves nothing behind: the queue holds whole key presses.
  waitForKeyPress(console.keyboard());
  screen.newLine();
}

}  // namespace keldrane
