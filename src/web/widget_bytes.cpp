#include "web/widget_bytes.h"

#include "web/page_bridge.h"

namespace keldrane {

ByteSupply::Taken WidgetBytes::take(std::span<char> buffer) {
  // The program does not wait while keys are queued: without this turn a
  // paste of megabytes would hold the page still until the last key.
  if (moreAfterLastTake_) page::yieldToPage();
  std::size_t size = page::takeTypedBytes(buffer.data(), buffer.size());
  moreAfterLastTake_ = size == buffer.size() && page::hasTypedBytes();
  return {size, moreAfterLastTake_};
}

// The page asks the widget nothing, so no reply of a terminal is expected.
bool WidgetBytes::waitForBytes(std::chrono::milliseconds timeout) {
  if (!page::hasTypedBytes()) page::awaitTyping(timeout);
  return true;
}

}  // namespace keldrane
