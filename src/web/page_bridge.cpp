#include "web/page_bridge.h"

#include <emscripten.h>

#include <algorithm>
#include <limits>

namespace {

// Milliseconds for the script: a negative timeout stays -1, a long one is cut
// to what a browser timer takes.
int scriptTimeout(std::chrono::milliseconds timeout) {
  constexpr long long kLongestTimer = std::numeric_limits<int>::max();
  if (timeout.count() < 0) return -1;
  return static_cast<int>(std::min<long long>(timeout.count(), kLongestTimer));
}

int scriptSize(std::size_t size) {
  return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

}  // namespace

// The page keeps what the widget typed in its own queue: the script never calls
// into the program while it is suspended, it only wakes it. (The formatter
// would take the script's operators apart.)
// clang-format off
EM_JS(void, keldraneWriteToWidget, (const char* bytes, int size), {
  Module.keldraneHost.write(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(int, keldraneTakeTyped, (char* buffer, int capacity), {
  const typed = Module.keldraneHost.takeTyped(capacity);
  HEAPU8.set(typed, buffer);
  return typed.length;
});
EM_JS(int, keldraneHasTyped, (), {
  return Module.keldraneHost.hasTyped() ? 1 : 0;
});
EM_ASYNC_JS(void, keldraneAwaitTyping, (int timeout), {
  await Module.keldraneHost.awaitTyping(timeout);
});
EM_JS(int, keldraneQuerySettingSize, (const char* name), {
  const value = Module.keldraneHost.querySetting(UTF8ToString(name));
  return value === null ? -1 : lengthBytesUTF8(value);
});
EM_JS(void, keldraneQuerySettingInto, (const char* name, char* buffer, int capacity), {
  stringToUTF8(Module.keldraneHost.querySetting(UTF8ToString(name)), buffer, capacity);
});
EM_JS(void, keldraneAppendPrinterText, (const char* text, int size), {
  Module.keldraneHost.appendPrinterText(UTF8ToString(text, size));
});
// clang-format on

namespace keldrane::page {

void writeToWidget(std::string_view bytes) {
  keldraneWriteToWidget(bytes.data(), scriptSize(bytes.size()));
}

std::size_t takeTypedBytes(char* buffer, std::size_t capacity) {
  return static_cast<std::size_t>(keldraneTakeTyped(buffer, scriptSize(capacity)));
}

bool hasTypedBytes() {
  return keldraneHasTyped() != 0;
}

void awaitTyping(std::chrono::milliseconds timeout) {
  keldraneAwaitTyping(scriptTimeout(timeout));
}

void sleepFor(std::chrono::milliseconds duration) {
  emscripten_sleep(static_cast<unsigned>(std::max(scriptTimeout(duration), 0)));
}

void yieldToPage() {
  emscripten_sleep(0);
}

std::optional<std::string> querySetting(std::string_view name) {
  const std::string key(name);
  int size = keldraneQuerySettingSize(key.c_str());
  if (size < 0) return std::nullopt;
  // The script writes a terminating zero after the bytes.
  std::string value(static_cast<std::size_t>(size) + 1, '\0');
  keldraneQuerySettingInto(key.c_str(), value.data(), size + 1);
  value.resize(static_cast<std::size_t>(size));
  return value;
}

void appendPrinterText(std::string_view text) {
  keldraneAppendPrinterText(text.data(), scriptSize(text.size()));
}

}  // namespace keldrane::page
