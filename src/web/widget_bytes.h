#pragma once

#include <chrono>

#include "keys/decoding_key_source.h"

namespace keldrane {

// The bytes the page's terminal widget types, for the DecodingKeySource. A
// wait suspends the program until the widget types or the timeout passes, so
// an idle page uses no CPU. The widget never stops typing: its bytes have no end.
// A large paste is taken a buffer at a time with the page given a turn
// between buffers, so that the page keeps drawing and answering meanwhile.
class WidgetBytes final : public ByteSupply {
 public:
  Taken take(std::span<char> buffer) override;
  bool waitForBytes(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return false; }

 private:
  bool moreAfterLastTake_ = false;  // the last take filled its buffer, and bytes were left
};

}  // namespace keldrane
