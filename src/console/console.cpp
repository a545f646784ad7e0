/*
 * Joins a run's screen, keyboard and printer copy to the console its host starts, and gives that
 * console back once. The member order matters: startConsole takes the screen, and the keyboard
 * needs the keys it returns.
 */
#include "console/console.h"

#include <exception>

namespace keldrane {

Console::Console(Host& host)
    : host_(&host),
      flags_(host.consoleFlags()),
      started_(host.startConsole(screen_)),
      keyboard_(*started_.keys),
      printerCopy_([&host] { return host.openPrinter(); }) {
  // Only the started console knows where the screen starts.
  screen_ = TextScreen(started_.cursor);
  screen_.setDisplay(started_.display);
  screen_.printTo(started_.redirected);
  screen_.setCopyTap(&printerCopy_);
}

Console::~Console() {
  try {
    handBack();
  } catch (...) {
  }
}

void Console::handBack() {
  if (handedBack_) return;
  // Set before any work, so the destructor does not repeat a hand-back that failed.
  handedBack_ = true;
  std::exception_ptr failure;
  try {
    if (screen_.keyLabelsOn()) screen_.toggleKeyLabels();
  } catch (...) {
    // Held until the host has its console back, then thrown on.
    failure = std::current_exception();
  }
  host_->handBack(handBackOf(screen_));
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keldrane
