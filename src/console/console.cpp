#include "console/console.h"

#include <exception>

namespace keldrane {

Console::Console(Host& host)
    : host_(&host),
      flags_(host.consoleFlags()),
      keyboard_(host.keys()),
      screen_(host.takeOver(keyboard_)),
      printerCopy_([&host] { return host.openPrinter(); }) {
  screen_.setDisplay(host.showScreen(screen_));
  screen_.printTo(host.redirectedOutput());
  screen_.setCopyTap(&printerCopy_);
}

void Console::handBack() {
  std::exception_ptr failure;
  try {
    if (screen_.keyLabelsOn()) screen_.toggleKeyLabels();
  } catch (...) {
    failure = std::current_exception();
  }
  host_->handBack();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace keldrane
