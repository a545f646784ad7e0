#pragma once

#include <chrono>
#include <deque>
#include <vector>

#include "keys/key_press.h"
#include "keys/key_source.h"
#include "runtime/text.h"

namespace keldrane {

// A key source that plays a fixed list of keys, for tests and headless runs.
class ScriptKeySource : public KeySource {
 public:
  // A script with no keys yet, or with these keys in this order.
  ScriptKeySource() = default;
  explicit ScriptKeySource(std::vector<KeyPress> keys) : keys_(keys.begin(), keys.end()) {}
  // Appends one key to the script.
  void add(KeyPress key) { keys_.push_back(key); }
  // Appends each byte of the text as a key with scan code 0.
  void addText(const Text& text);
  // Makes the next collect report one more pause or printer-copy request.
  void addPauseRequest() { pauseRequests_ += 1; }
  void addPrinterCopyRequest() { printerCopyRequests_ += 1; }
  // Hands over the scripted keys, at most kLargestArrival at a time, and every request.
  void collect(KeyReceiver& receiver) override;
  // Returns at once: a script has nothing to wait for.
  void waitForInput(std::chrono::milliseconds) override {}
  // Whether every scripted key has been handed over.
  bool atEnd() const override { return keys_.empty(); }

 private:
  std::deque<KeyPress> keys_;
  int pauseRequests_ = 0;
  int printerCopyRequests_ = 0;
};

}  // namespace keldrane
