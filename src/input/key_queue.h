#pragma once

#include <cstddef>
#include <vector>

#include "keys/key_press.h"

namespace keldrane {

// The keys typed and not yet taken, oldest first: a ring that holds its
// capacity from the start, so that keeping a key never allocates. Only a
// source that hands over more than the keyboard's bound (the keys typed while
// the terminal answers at start-up) makes it grow.
class KeyQueue {
 public:
  explicit KeyQueue(std::size_t capacity) : slots_(capacity) {}

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  void push(KeyPress key) {
    if (count_ == slots_.size()) grow();
    slots_[(head_ + count_) % slots_.size()] = key;
    count_ += 1;
  }
  // The oldest key; requires !empty().
  KeyPress pop() {
    KeyPress key = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    count_ -= 1;
    return key;
  }
  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  void grow() {
    std::vector<KeyPress> larger(slots_.size() * 2 + 1);
    for (std::size_t i = 0; i < count_; ++i) larger[i] = slots_[(head_ + i) % slots_.size()];
    slots_.swap(larger);
    head_ = 0;
  }

  std::vector<KeyPress> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace keldrane
