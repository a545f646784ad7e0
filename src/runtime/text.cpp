/*
 * Orders texts by byte code and builds runs of one character.
 */
#include "runtime/text.h"

#include <algorithm>

#include "runtime/run_time_error.h"

namespace keldrane {

int compareText(const Text& a, const Text& b) {
  std::size_t shorter = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < shorter; ++i) {
    // Plain char may be signed: code 0x80 would then sort as -128, before 'A'.
    auto left = static_cast<unsigned char>(a[i]);
    auto right = static_cast<unsigned char>(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Text repeatChar(int count, const Text& text, std::source_location where) {
  // A negative count would otherwise turn into a huge size_t.
  if (text.empty() || count < 0) raiseRunTimeError(ErrorNumber::illegalFunctionCall, where);
  return Text(static_cast<std::size_t>(count), text.front());
}

}  // namespace keldrane
