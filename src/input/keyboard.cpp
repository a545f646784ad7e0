#include "input/keyboard.h"

#include <chrono>
#include <utility>

#include "runtime/memory_reserve.h"
#include "runtime/program_end.h"

namespace keldrane {

void Keyboard::gather() {
  // Every loop of the program passes here: a run out of memory ends at once.
  raiseWhenMemoryRanOut();
  // Back-pressure: what waits beyond this stays with the source (the pipe,
  // the file, the terminal) until the queue has room; nothing is dropped.
  if (queue_.size() >= kReadAheadThreshold) return;
  source_->collect(*this);
}

KeyText Keyboard::pollKey() {
  gather();
  if (queue_.empty()) {
    if (source_->atEnd()) endProgram();
    return {};
  }
  KeyPress key = queue_.pop();
  if (source_->isByteStream()) return KeyText(1, static_cast<char>(key.character));
  return keyTextOf(key);
}

KeyboardEvent Keyboard::take() {
  gather();
  if (!queue_.empty()) return queue_.pop();
  if (source_->atEnd()) return InputEnded{};
  if (std::exchange(printerCopyRequested_, false)) return PrinterCopyRequested{};
  if (std::exchange(pauseRequested_, false)) return PauseRequested{};
  return NoInputYet{};
}

void Keyboard::waitForInput() {
  if (queue_.empty() && !source_->atEnd()) source_->waitForInput(std::chrono::milliseconds{-1});
}

void Keyboard::discardTypeAhead() {
  do {
    queue_.clear();
    gather();
  } while (!queue_.empty());
}

KeyText keyTextOf(KeyPress key) {
  if (!isExtended(key)) return KeyText(1, static_cast<char>(key.character));
  KeyText text(2, '\0');
  text[1] = static_cast<char>(key.scanCode);
  return text;
}

}  // namespace keldrane
