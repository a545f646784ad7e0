#pragma once

#include <chrono>

#include "keys/key_source.h"
#include "windows/console_signals.h"
#include "windows/win32.h"

namespace keldrane {

// Keys from the console's input: its key events through decodeConsoleKey,
// the breaks of ConsoleSignals in their place among them. Waiting is a wait
// on the input handle and the breaks' event, so an idle program uses no CPU.
class ConsoleKeySource final : public KeySource {
 public:
  ConsoleKeySource(HANDLE input, ConsoleSignals& signals) : input_(input), signals_(signals) {}

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return ended_; }

 private:
  // Reads and hands on at most count input events; false when none could be read.
  bool readEvents(DWORD count, KeyReceiver& receiver);

  HANDLE input_;
  ConsoleSignals& signals_;
  std::size_t keysThisCollect_ = 0;
  bool ended_ = false;
};

}  // namespace keldrane
