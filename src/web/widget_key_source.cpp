#include "web/widget_key_source.h"

#include "web/page_bridge.h"

namespace keldrane {

using std::chrono::milliseconds;

WidgetKeySource::WidgetKeySource() : lastFeed_(std::chrono::steady_clock::now()) {}

void WidgetKeySource::ageDecoder() {
  auto now = std::chrono::steady_clock::now();
  decoder_.advance(std::chrono::duration_cast<milliseconds>(now - lastFeed_));
  lastFeed_ = now;
}

void WidgetKeySource::collect(KeyReceiver& receiver) {
  // A byte is at most one key, so one buffer never exceeds an arrival.
  char buffer[kLargestArrival];
  ageDecoder();
  std::size_t size = page::takeTypedBytes(buffer, sizeof buffer);
  if (size > 0) decoder_.feed(std::string_view(buffer, size));
  // The page asks the widget nothing, so no reply of a terminal is expected.
  while (decoder_.hasInput()) handToReceiver(decoder_.takeInput(), receiver);
}

void WidgetKeySource::waitForInput(milliseconds timeout) {
  if (page::hasTypedBytes()) return;
  if (decoder_.hasPartial()) {
    milliseconds flush = decoder_.timeUntilFlush();
    if (timeout.count() < 0 || flush < timeout) timeout = flush;
  }
  page::awaitTyping(timeout);
}

}  // namespace keldrane
