/*
 * Queues scripted keys and plays them to a receiver in typed order.
 */
#include "support/script_key_source.h"

namespace keldrane {

void ScriptKeySource::addText(const Text& text) {
  for (char c : text) keys_.push_back(KeyPress{static_cast<std::uint8_t>(c), 0});
}

void ScriptKeySource::collect(KeyReceiver& receiver) {
  for (std::size_t i = 0; i < kLargestArrival && !keys_.empty(); ++i) {
    receiver.receiveKey(keys_.front());
    keys_.pop_front();
  }
  // Counting down to zero reports each request once, even while keys beyond the limit stay queued.
  for (; pauseRequests_ > 0; --pauseRequests_) receiver.receivePauseRequest();
  for (; printerCopyRequests_ > 0; --printerCopyRequests_) receiver.receivePrinterCopyRequest();
}

}  // namespace keldrane
