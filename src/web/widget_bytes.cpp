#include "web/widget_bytes.h"

#include "web/page_bridge.h"

namespace keldrane {

ByteSupply::Taken WidgetBytes::take(std::span<char> buffer) {
  std::size_t size = page::takeTypedBytes(buffer.data(), buffer.size());
  return {size, size == buffer.size() && page::hasTypedBytes()};
}

// The page asks the widget nothing, so no reply of a terminal is expected.
bool WidgetBytes::waitForBytes(std::chrono::milliseconds timeout) {
  if (!page::hasTypedBytes()) page::awaitTyping(timeout);
  return true;
}

}  // namespace keldrane
