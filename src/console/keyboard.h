#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "console/key_press.h"
#include "console/text.h"

namespace keldrane {

// Where key presses come from: the terminal, redirected standard input, or a
// script in a test. A source only gathers what has arrived; the keyboard owns
// the queue.
class KeySource {
 public:
  virtual ~KeySource() = default;

  struct Arrivals {
    std::vector<KeyPress> keys;  // in the order they were typed
    int pauseRequests = 0;
    int printerCopyRequests = 0;
  };

  // What has arrived, without waiting: at most Keyboard::kLargestArrival keys.
  virtual Arrivals collect() = 0;
  // Blocks until something may have arrived, or the timeout passes (a negative
  // timeout waits without limit).
  virtual void waitForInput(std::chrono::milliseconds timeout) = 0;
  // No key will ever come again.
  virtual bool atEnd() const = 0;
  // Redirected standard input: one byte per key, every byte with scan code 0.
  virtual bool isByteStream() const { return false; }
};

// The keyboard queue and the two pending requests.
class Keyboard {
 public:
  // The source is asked for more only while fewer keys than this wait.
  static constexpr std::size_t kReadAheadThreshold = 1024;
  // A source hands over at most this many keys at a time.
  static constexpr std::size_t kLargestArrival = 4096;
  // So the queue never holds more than this.
  static constexpr std::size_t kQueueBound = kReadAheadThreshold - 1 + kLargestArrival;

  explicit Keyboard(KeySource& source) : source_(&source) {}

  // The oldest waiting key as a KeyText; the empty text when none waits. Never
  // waits. At the end of redirected standard input the program ends normally.
  KeyText pollKey();

  // Whether a key waits in the queue (after gathering what has arrived).
  bool keyWaiting();
  // The oldest key; waits for one. Empty when no key will ever come.
  std::optional<KeyPress> waitKey();
  // Blocks until a key may be waiting, so that poll loops use no CPU.
  void waitForInput(std::chrono::milliseconds timeout = std::chrono::milliseconds{-1});
  // Drops every key typed so far.
  void discardTypeAhead();

  bool takePauseRequest();
  bool takePrinterCopyRequest();
  bool isByteStream() const { return source_->isByteStream(); }
  bool atEnd();
  std::size_t queuedKeys() const { return queue_.size(); }

 private:
  void gather();

  KeySource* source_;
  std::deque<KeyPress> queue_;
  bool pauseRequested_ = false;
  bool printerCopyRequested_ = false;
};

// Turns a key press into its KeyText.
KeyText keyTextOf(KeyPress key);

// Byte by byte as unsigned codes, then by length; no case folding.
int compareText(const Text& a, const Text& b);

// A key source that plays a fixed list of keys, for tests and headless runs.
class ScriptKeySource : public KeySource {
 public:
  ScriptKeySource() = default;
  explicit ScriptKeySource(std::vector<KeyPress> keys) : keys_(keys.begin(), keys.end()) {}
  void add(KeyPress key) { keys_.push_back(key); }
  void addText(const Text& text);  // each byte a key with scan code 0
  void addPauseRequest() { pauseRequests_ += 1; }
  void addPrinterCopyRequest() { printerCopyRequests_ += 1; }
  Arrivals collect() override;
  void waitForInput(std::chrono::milliseconds) override {}
  bool atEnd() const override { return keys_.empty(); }

 private:
  std::deque<KeyPress> keys_;
  int pauseRequests_ = 0;
  int printerCopyRequests_ = 0;
};

}  // namespace keldrane
