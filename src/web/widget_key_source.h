#pragma once

#include <chrono>

#include "keys/key_decoder.h"
#include "keys/key_source.h"

namespace keldrane {

// Keys from the page's terminal widget: the bytes it types, through the
// KeyDecoder, straight to the receiver. A wait suspends the program until the
// widget types or the timeout passes, so an idle page uses no CPU. The widget
// never stops typing: its keys have no end.
class WidgetKeySource final : public KeySource {
 public:
  WidgetKeySource();

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return false; }

 private:
  void ageDecoder();

  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point lastFeed_;
};

}  // namespace keldrane
