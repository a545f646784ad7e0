#include "input/keyboard.h"

#include <algorithm>
#include <utility>

#include "runtime/program_end.h"

namespace keldrane {

void Keyboard::gather() {
  // Back-pressure: what waits beyond this stays with the source (the pipe,
  // the file, the terminal) until the queue has room; nothing is dropped.
  if (queue_.size() >= kReadAheadThreshold) return;
  KeySource::Arrivals arrivals = source_->collect();
  queue_.insert(queue_.end(), arrivals.keys.begin(), arrivals.keys.end());
  if (arrivals.pauseRequests > 0) pauseRequested_ = true;
  // Each request is a single mark: presses before it is acted on count once.
  if (arrivals.printerCopyRequests > 0) printerCopyRequested_ = true;
}

KeyText Keyboard::pollKey() {
  gather();
  if (queue_.empty()) {
    if (source_->atEnd()) endProgram();
    return {};
  }
  KeyPress key = queue_.front();
  queue_.pop_front();
  if (source_->isByteStream()) return KeyText(1, static_cast<char>(key.character));
  return keyTextOf(key);
}

bool Keyboard::keyWaiting() {
  gather();
  return !queue_.empty();
}

std::optional<KeyPress> Keyboard::waitKey() {
  for (;;) {
    gather();
    if (!queue_.empty()) {
      KeyPress key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (source_->atEnd()) return std::nullopt;
    source_->waitForInput(std::chrono::milliseconds{-1});
  }
}

void Keyboard::waitForInput(std::chrono::milliseconds timeout) {
  gather();
  if (queue_.empty() && !source_->atEnd()) source_->waitForInput(timeout);
}

void Keyboard::discardTypeAhead() {
  do {
    queue_.clear();
    gather();
  } while (!queue_.empty());
}

bool Keyboard::takePauseRequest() {
  gather();
  return std::exchange(pauseRequested_, false);
}

bool Keyboard::takePrinterCopyRequest() {
  gather();
  return std::exchange(printerCopyRequested_, false);
}

bool Keyboard::atEnd() {
  gather();
  return queue_.empty() && source_->atEnd();
}

KeyText keyTextOf(KeyPress key) {
  if (!isExtended(key)) return KeyText(1, static_cast<char>(key.character));
  KeyText text(2, '\0');
  text[1] = static_cast<char>(key.scanCode);
  return text;
}

int compareText(const Text& a, const Text& b) {
  std::size_t shorter = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    auto left = static_cast<unsigned char>(a[i]);
    auto right = static_cast<unsigned char>(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void ScriptKeySource::addText(const Text& text) {
  for (char c : text) keys_.push_back(KeyPress{static_cast<std::uint8_t>(c), 0});
}

KeySource::Arrivals ScriptKeySource::collect() {
  Arrivals arrivals;
  auto end = keys_.begin() +
             static_cast<std::ptrdiff_t>(std::min(keys_.size(), Keyboard::kLargestArrival));
  arrivals.keys.assign(keys_.begin(), end);
  keys_.erase(keys_.begin(), end);
  arrivals.pauseRequests = std::exchange(pauseRequests_, 0);
  arrivals.printerCopyRequests = std::exchange(printerCopyRequests_, 0);
  return arrivals;
}

}  // namespace keldrane
