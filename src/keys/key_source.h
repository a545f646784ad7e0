#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "keys/key_press.h"

namespace keldrane {

// Where key presses come from: the terminal, redirected standard input, or a
// script in a test. A source only gathers what has arrived; the keyboard owns
// the queue.
class KeySource {
 public:
  virtual ~KeySource() = default;

  // A source hands over at most this many keys at a time.
  static constexpr std::size_t kLargestArrival = 4096;

  struct Arrivals {
    std::vector<KeyPress> keys;  // in the order they were typed
    int pauseRequests = 0;
    int printerCopyRequests = 0;
  };

  // What has arrived, without waiting: at most kLargestArrival keys.
  virtual Arrivals collect() = 0;
  // Blocks until something may have arrived, or the timeout passes (a negative
  // timeout waits without limit).
  virtual void waitForInput(std::chrono::milliseconds timeout) = 0;
  // No key will ever come again.
  virtual bool atEnd() const = 0;
  // Redirected standard input: one byte per key, every byte with scan code 0.
  virtual bool isByteStream() const { return false; }
};

}  // namespace keldrane
