#include "console/console.h"

#include <exception>

namespace keldrane {
namespace {

// Before the closing wait takes a key: keys held down when the report appeared
// are dropped after it.
constexpr std::chrono::milliseconds kClosingPause{250};

}  // namespace

Console::Console(Host& host)
    : host_(&host),
      flags_(host.consoleFlags()),
      started_(host.startConsole(screen_)),
      keyboard_(*started_.keys),
      printerCopy_([&host] { return host.openPrinter(); }) {
  // Only the started console knows where the screen starts.
  screen_ = TextScreen(started_.cursor);
  printerCopy_.setDownstream(started_.display);
  screen_.setStream(started_.redirected);
  screen_.setListener(&printerCopy_);
}

Console::~Console() {
  try {
    handBack();
  } catch (...) {
  }
}

void Console::handBack() {
  if (handedBack_) return;
  handedBack_ = true;
  std::exception_ptr failure;
  try {
    if (screen_.keyLabelsOn()) screen_.toggleKeyLabels();
  } catch (...) {
    failure = std::current_exception();
  }
  host_->handBack(handBackOf(screen_));
  if (failure) std::rethrow_exception(failure);
}

void Console::writeText(const std::string& text) {
  screen_.writeText(text);
}
void Console::newLine() {
  screen_.newLine();
}
bool Console::bothStreamsAreConsole() const {
  return flags_.inputIsConsole && flags_.outputIsConsole;
}
void Console::pauseBriefly() {
  sleepFor(kClosingPause);
}
void Console::discardTypeAhead() {
  keyboard_.discardTypeAhead();
}
void Console::waitForKeyPress() {
  keyboard_.waitKey();
  // A two-code key leaves nothing behind: our queue holds whole key presses.
}

}  // namespace keldrane
