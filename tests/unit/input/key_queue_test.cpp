#include "input/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keldrane {
namespace {

KeyPress keyOf(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}

// Runs a script on a queue of the given capacity: a letter pushes that key,
// "-" pops one; returns the keys popped, then the ones left, in order.
std::string run(std::size_t capacity, const std::string& script) {
  KeyQueue queue(capacity);
  std::string taken;
  for (char step : script) {
    if (step == '-') {
      taken += static_cast<char>(queue.pop().character);
    } else {
      queue.push(keyOf(step));
    }
  }
  taken += '|';
  while (!queue.empty()) taken += static_cast<char>(queue.pop().character);
  return taken;
}

// Oldest first, across the ring's end and through its growth, wherever the
// oldest key stands when the ring is full.
TEST(KeyQueueTest, KeysComeOutInTheOrderTheyWentIn) {
  struct Case {
    const char* name;
    std::size_t capacity;
    std::string script;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", 3, "", "|"},
      {"up to the capacity", 3, "abc", "|abc"},
      {"across the end of the ring", 3, "ab--cde", "ab|cde"},
      {"full from the start, then one more", 3, "abcd", "|abcd"},
      {"full across the end, then one more", 3, "abc-de", "a|bcde"},
      {"full from the last slot, then more", 3, "abc--de-fg", "abc|defg"},
      {"grown twice", 1, "abcdefgh", "|abcdefgh"},
      {"no room at first", 0, "ab-c", "a|bc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.capacity, c.script), c.expected) << c.name;
  }
}

TEST(KeyQueueTest, ClearEmptiesAndTheRingIsUsedAgain) {
  KeyQueue queue(2);
  queue.push(keyOf('a'));
  queue.push(keyOf('b'));
  (void)queue.pop();
  queue.push(keyOf('c'));  // across the end
  queue.clear();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.size(), 0u);
  queue.push(keyOf('x'));
  queue.push(keyOf('y'));
  queue.push(keyOf('z'));
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.pop(), keyOf('x'));
  EXPECT_EQ(queue.pop(), keyOf('y'));
  EXPECT_EQ(queue.pop(), keyOf('z'));
}

}  // namespace
}  // namespace keldrane
