#pragma once

#include <chrono>

#include "keys/decoding_key_source.h"

namespace keldrane {

// The bytes the page's terminal widget types, for the DecodingKeySource. A
// wait suspends the program until the widget types or the timeout passes, so
// an idle page uses no CPU. The widget never stops typing: its bytes have no end.
class WidgetBytes final : public ByteSupply {
 public:
  Taken take(std::span<char> buffer) override;
  bool waitForBytes(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return false; }
};

}  // namespace keldrane
