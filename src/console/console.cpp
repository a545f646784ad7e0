#include "console/console.h"

#include <thread>

namespace keldrane {
namespace {

// Before the closing wait takes a key: keys held down when the report appeared
// are dropped after it.
constexpr std::chrono::milliseconds kClosingPause{250};

}  // namespace

Console::Console(TextScreen& screen, Keyboard& keyboard, ConsoleFlags flags)
    : screen_(&screen),
      keyboard_(&keyboard),
      flags_(flags),
      sleeper_([](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }) {}

void Console::connectDisplay(ScreenListener* display) {
  printerCopy_.setDownstream(display);
  screen_->setListener(&printerCopy_);
}

void Console::writeText(const std::string& text) {
  screen_->writeText(text);
}
void Console::newLine() {
  screen_->newLine();
}
bool Console::bothStreamsAreConsole() const {
  return flags_.inputIsConsole && flags_.outputIsConsole;
}
void Console::pauseBriefly() {
  sleepFor(kClosingPause);
}
void Console::discardTypeAhead() {
  keyboard_->discardTypeAhead();
}
void Console::waitForKeyPress() {
  keyboard_->waitKey();
  // A two-code key leaves nothing behind: our queue holds whole key presses.
}

}  // namespace keldrane
