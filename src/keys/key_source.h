#pragma once

#include <chrono>
#include <cstddef>

#include "keys/key_press.h"

namespace keldrane {

// Where a key source puts what has arrived, in the order it came: the keyboard
// queue.
class KeyReceiver {
 public:
  virtual ~KeyReceiver() = default;
  virtual void receiveKey(KeyPress key) = 0;
  virtual void receivePauseRequest() = 0;
  virtual void receivePrinterCopyRequest() = 0;
};

// Where key presses come from: a terminal's bytes, redirected standard input,
// a page's widget, or a script in a test. A source only gathers what has
// arrived and hands it on; the keyboard owns the one queue.
class KeySource {
 public:
  virtual ~KeySource() = default;

  // A source hands over at most this many keys at a time.
  static constexpr std::size_t kLargestArrival = 4096;

  // Hands what has arrived to the receiver, without waiting: at most
  // kLargestArrival keys.
  virtual void collect(KeyReceiver& receiver) = 0;
  // Blocks until something may have arrived, or the timeout passes (a negative
  // timeout waits without limit).
  virtual void waitForInput(std::chrono::milliseconds timeout) = 0;
  // No key will ever come again.
  virtual bool atEnd() const = 0;
  // Redirected standard input: one byte per key, every byte with scan code 0.
  virtual bool isByteStream() const { return false; }
};

}  // namespace keldrane
