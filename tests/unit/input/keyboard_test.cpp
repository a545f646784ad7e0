/*
 * Checks how a Keyboard turns what its key source hands over into polled keys, events and waits.
 * The tests feed a source between calls, so they decide what the next poll or take finds. Polls
 * report keys and pass over requests, while takes report keys, requests and the end of input, and
 * both draw on the same queue. The final test swaps in an endless source with numbered keys to
 * check the order of the queue and its limit.
 */
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/program_end.h"
#include "support/staging_key_source.h"

namespace keldrane {
namespace {

// A source the test feeds between polls: keys and requests arrive when the
// test says so, and the source ends only when the test ends it.
class FedKeySource : public StagingKeySource {
 public:
  explicit FedKeySource(bool byteStream = false) : byteStream_(byteStream) {}

  void type(KeyPress key) { arrivals_.keys.push_back(key); }
  void typeText(const Text& text) {
    for (char c : text) type(KeyPress{static_cast<std::uint8_t>(c), 0});
  }
  void requestPause() { arrivals_.pauseRequests += 1; }
  void requestPrinterCopy() { arrivals_.printerCopyRequests += 1; }
  void end() { ended_ = true; }

  // Hands over what has gathered and starts afresh. A move leaves counters such as pauseRequests
  // at their old values, so without the reset one request would be delivered again at each
  // gathering.
  Arrivals staged() override {
    Arrivals arrived = std::move(arrivals_);
    arrivals_ = Arrivals{};
    return arrived;
  }
  void waitForInput(std::chrono::milliseconds) override { ++waits; }
  // Keys fed before end() still have to be handed over first; a request that is still staged does
  // not hold the end back.
  bool atEnd() const override { return ended_ && arrivals_.keys.empty(); }
  bool isByteStream() const override { return byteStream_; }

  int waits = 0;

 private:
  Arrivals arrivals_;
  bool byteStream_;
  bool ended_ = false;
};

// Built by length because a literal that starts with a zero byte would be cut to nothing when
// turned into a string.
Text two(int first, int second) {
  Text text(2, '\0');
  text[0] = static_cast<char>(first);
  text[1] = static_cast<char>(second);
  return text;
}

// ---- pollKey

TEST(PollKeyTest, WithNoKeyEveryPollIsEmpty) {
  FedKeySource source;
  Keyboard keyboard(source);
  for (int poll = 0; poll < 1000; ++poll) ASSERT_EQ(keyboard.pollKey(), "") << poll;
}

struct PollCase {
  std::vector<KeyPress> typed;
  // May be longer than typed: the trailing empty texts check that the queue has run dry.
  std::vector<KeyText> polls;
  const char* what;
};

const PollCase kPollCases[] = {
    {{{'4', 5}}, {"4", "", ""}, "one key, then nothing"},
    {{{'7', 8}, {0, 59}, {'$', 5}, {13, 28}},
     {"7", two(0, 59), "$", "\r", ""},
     "type-ahead in the order typed"},
    {{{0, 0}, {3, 46}}, {two(0, 0), "\x03", ""}, "Ctrl+Break, then Ctrl+C as an ordinary key"},
};

TEST(PollKeyTest, ReturnsTheTypedKeysOnePerPoll) {
  for (const PollCase& c : kPollCases) {
    SCOPED_TRACE(c.what);
    FedKeySource source;
    Keyboard keyboard(source);
    for (KeyPress key : c.typed) source.type(key);
    for (const KeyText& expected : c.polls) EXPECT_EQ(keyboard.pollKey(), expected);
  }
}

TEST(PollKeyTest, KeysArrivingBetweenPollsQueueBehindOlderOnes) {
  FedKeySource source;
  Keyboard keyboard(source);
  source.typeText("78");
  EXPECT_EQ(keyboard.pollKey(), "7");
  source.typeText("9");
  EXPECT_EQ(keyboard.pollKey(), "8");
  EXPECT_EQ(keyboard.pollKey(), "9");
  EXPECT_EQ(keyboard.pollKey(), "");
}

// ---- keyTextOf

struct KeyTextCase {
  KeyPress key;
  KeyText text;
  const char* what;
};

// In these rows the scan code matters only when the character is 0, 0xE0 or 0xF0. A character 0
// gives two characters, 0 and the scan code; 0xE0 and 0xF0 do the same if the scan code is not 0,
// so {0xE0, 71} equals {0, 71}, and stand for themselves if it is. Elsewhere the scan code is
// dropped, as in {'/', 0xE0}.
const KeyTextCase kKeyTextCases[] = {
    {{0, 0}, two(0, 0), "codes 0 and 0 (Ctrl+Break)"},
    {{0, 59}, two(0, 59), "F1"},
    {{0, 68}, two(0, 68), "F10"},
    {{0xE0, 134}, two(0, 134), "F12 on the separate block"},
    {{0, 71}, two(0, 71), "keypad Home"},
    {{0xE0, 71}, two(0, 71), "gray Home: the same as keypad Home"},
    {{0xF0, 71}, two(0, 71), "0xF0 with a scan code"},
    {{0xE0, 0}, Text(1, '\xE0'), "0xE0 typed with Alt and the keypad"},
    {{0xF0, 0}, Text(1, '\xF0'), "0xF0 with scan code 0"},
    {{0, 30}, two(0, 30), "Alt+A"},
    {{0, 114}, two(0, 114), "Ctrl+PrtSc"},
    {{13, 28}, "\r", "Enter"},
    {{27, 1}, "\x1B", "Esc"},
    {{3, 46}, "\x03", "Ctrl+C"},
    {{8, 14}, "\b", "Backspace"},
    {{127, 14}, "\x7F", "Ctrl+Backspace"},
    {{'$', 5}, "$", "Shift+4"},
    {{'4', 75}, "4", "keypad 4 with Num Lock on"},
    {{'/', 0xE0}, "/", "keypad slash on the separate block"},
    {{0xE1, 0}, Text(1, '\xE1'), "a code above 127 typed with Alt"},
};

TEST(KeyTextOfTest, GivesTheFormOfEachKey) {
  for (const KeyTextCase& c : kKeyTextCases) {
    EXPECT_EQ(keyTextOf(c.key), c.text) << c.what;
  }
}

// ---- redirected standard input

TEST(ByteStreamTest, EveryByteIsReturnedUnchangedAsOneCharacter) {
  FedKeySource source(/*byteStream=*/true);
  Keyboard keyboard(source);
  for (int byte = 0; byte <= 255; ++byte) source.type(KeyPress{static_cast<std::uint8_t>(byte), 0});
  for (int byte = 0; byte <= 255; ++byte) {
    // Byte 0 is the telling case: here it gives one character, where keyTextOf gives two for the
    // key {0, 0}.
    ASSERT_EQ(keyboard.pollKey(), Text(1, static_cast<char>(byte))) << byte;
  }
}

TEST(ByteStreamTest, APollAtTheEndOfTheInputEndsTheProgramNormally) {
  FedKeySource source(/*byteStream=*/true);
  Keyboard keyboard(source);
  source.typeText("4\r");
  source.end();
  // The end is already set here, yet both queued keys come out before a poll throws.
  EXPECT_EQ(keyboard.pollKey(), "4");
  EXPECT_EQ(keyboard.pollKey(), "\r");
  try {
    keyboard.pollKey();
    FAIL() << "no end of the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status(), 0);
  }
}

// ---- the pending requests

// What the next event is, without waiting.
template <class Event>
bool nextIs(Keyboard& keyboard) {
  // take() removes the key or request it returns, so a check that fails has still used it up.
  return std::holds_alternative<Event>(keyboard.take());
}

TEST(PendingRequestTest, EachRequestIsASingleMark) {
  FedKeySource source;
  Keyboard keyboard(source);
  source.requestPause();
  source.requestPause();
  EXPECT_TRUE(nextIs<PauseRequested>(keyboard));
  EXPECT_TRUE(nextIs<NoInputYet>(keyboard));

  source.requestPrinterCopy();
  source.requestPrinterCopy();
  EXPECT_EQ(keyboard.pollKey(), "");  // a request is no key
  EXPECT_TRUE(nextIs<PrinterCopyRequested>(keyboard));
  EXPECT_TRUE(nextIs<NoInputYet>(keyboard));

  source.requestPause();  // a new request after it was taken counts again
  EXPECT_TRUE(nextIs<PauseRequested>(keyboard));
}

TEST(KeyboardEventTest, KeysComeBeforeTheEndAndTheEndBeforeTheRequests) {
  FedKeySource source;
  Keyboard keyboard(source);
  source.requestPause();
  source.requestPrinterCopy();
  source.typeText("a");
  KeyboardEvent first = keyboard.take();
  ASSERT_TRUE(std::holds_alternative<KeyPress>(first));
  EXPECT_EQ(std::get<KeyPress>(first).character, 'a');
  // The printer copy comes out first although the pause was requested first: the order is fixed by
  // kind, not by arrival.
  EXPECT_TRUE(nextIs<PrinterCopyRequested>(keyboard));
  EXPECT_TRUE(nextIs<PauseRequested>(keyboard));

  source.requestPause();
  source.end();
  // The pause was requested before the end but does not come out: the end hides it, and a second
  // take reports the end again.
  EXPECT_TRUE(nextIs<InputEnded>(keyboard));
  EXPECT_TRUE(nextIs<InputEnded>(keyboard));
}

TEST(DiscardTypeAheadTest, DropsTheKeysTypedSoFarOnly) {
  FedKeySource source;
  Keyboard keyboard(source);
  source.typeText("abc");
  EXPECT_EQ(keyboard.pollKey(), "a");
  // The poll before this has already moved b and c into the queue, so they are there to be
  // dropped.
  keyboard.discardTypeAhead();
  EXPECT_EQ(keyboard.pollKey(), "");
  source.typeText("d");
  EXPECT_EQ(keyboard.pollKey(), "d");
}

// Follows the wait count: 1 after a wait on an empty queue, still 1 while b is queued, 2 once a
// taken request has left no key, and still 2 after the end.
TEST(WaitForInputTest, WaitsOnTheSourceOnlyWhileNoKeyIsQueuedAndMoreMayCome) {
  FedKeySource source;
  Keyboard keyboard(source);
  EXPECT_EQ(keyboard.pollKey(), "");
  keyboard.waitForInput();
  EXPECT_EQ(source.waits, 1);
  source.typeText("ab");
  EXPECT_EQ(keyboard.pollKey(), "a");
  keyboard.waitForInput();
  EXPECT_EQ(source.waits, 1) << "a key waits";
  EXPECT_EQ(keyboard.pollKey(), "b");
  source.requestPause();
  EXPECT_TRUE(nextIs<PauseRequested>(keyboard));
  keyboard.waitForInput();
  EXPECT_EQ(source.waits, 2);
  source.end();
  EXPECT_TRUE(nextIs<InputEnded>(keyboard));
  keyboard.waitForInput();
  EXPECT_EQ(source.waits, 2) << "no key will come";
}

// A source with no end that hands over as many keys as a source may at a
// time, numbered so that a lost or reordered key shows.
class EndlessKeySource : public StagingKeySource {
 public:
  Arrivals staged() override {
    Arrivals arrivals;
    for (std::size_t i = 0; i < KeySource::kLargestArrival; ++i) {
      // The code wraps at 256, so key 256 carries code 0 again; next_ itself keeps the full count
      // for handedOver().
      arrivals.keys.push_back(KeyPress{static_cast<std::uint8_t>(next_++ % 256), 0});
    }
    return arrivals;
  }
  void waitForInput(std::chrono::milliseconds) override { ++waits; }
  bool atEnd() const override { return false; }
  bool isByteStream() const override { return true; }
  std::size_t handedOver() const { return next_; }

  int waits = 0;

 private:
  std::size_t next_ = 0;
};

TEST(ReadAhead, TheQueueStaysWithinItsBoundAndLosesNoKey) {
  EndlessKeySource source;
  Keyboard keyboard(source);
  std::size_t largest = 0;
  for (std::size_t taken = 0; taken < 10 * Keyboard::kQueueBound; ++taken) {
    // Each read gathers first: polls, takes and waits, mixed, keep the order.
    KeyText key;
    if (taken % 3 == 0) {
      const KeyboardEvent event = keyboard.take();
      ASSERT_TRUE(std::holds_alternative<KeyPress>(event)) << "key " << taken;
      // The source is a byte stream, so a poll gives one character per key; the event is put in
      // the same form to share the comparison below.
      key = Text(1, static_cast<char>(std::get<KeyPress>(event).character));
    } else {
      key = keyboard.pollKey();
    }
    if (taken % 5 == 0) keyboard.waitForInput();  // returns at once: keys wait
    ASSERT_EQ(key, KeyText(1, static_cast<char>(taken % 256))) << "key " << taken;
    // What the source handed over and was not taken yet waits in the queue.
    largest = std::max(largest, source.handedOver() - (taken + 1));
  }
  EXPECT_LE(largest, Keyboard::kQueueBound);
  EXPECT_GE(largest, KeySource::kLargestArrival) << "the queue was never filled";
  EXPECT_EQ(source.waits, 0) << "a wait with keys queued returns at once";
}

}  // namespace
}  // namespace keldrane
