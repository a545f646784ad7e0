// The decoding key source on scripted bytes: the reply to the cursor query
// is taken out of the keys typed around it, which come first and in order,
// and a wait ends in time for a partial sequence.
#include "keys/decoding_key_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace keldrane {
namespace {

using std::chrono::milliseconds;

// Bytes that arrive as the test says, one chunk per take; the chunks run out
// into the end of the bytes when the test ends them.
class ScriptedBytes final : public ByteSupply {
 public:
  std::deque<std::string> chunks;
  bool ended = false;
  std::vector<milliseconds> waits;  // the timeout of every wait

  Taken take(std::span<char> buffer) override {
    if (chunks.empty()) return {};
    std::string chunk = chunks.front();
    chunks.pop_front();
    std::size_t size = std::min(chunk.size(), buffer.size());
    chunk.copy(buffer.data(), size);
    if (size < chunk.size()) chunks.push_front(chunk.substr(size));
    return {size, !chunks.empty()};
  }
  bool waitForBytes(milliseconds timeout) override {
    waits.push_back(timeout);
    return true;
  }
  bool atEnd() const override { return ended && chunks.empty(); }
};

// What a collect hands over, as text: a key's character, "!" for a pause.
class TakenKeys final : public KeyReceiver {
 public:
  std::string text;
  void receiveKey(KeyPress key) override { text += static_cast<char>(key.character); }
  void receivePauseRequest() override { text += '!'; }
  void receivePrinterCopyRequest() override {}
};

std::string collectOnce(DecodingKeySource& source) {
  TakenKeys keys;
  source.collect(keys);
  return keys.text;
}

TEST(DecodingKeySource, KeysTypedAroundTheCursorReplyComeFirstAndInOrder) {
  ScriptedBytes bytes;
  // Typed before the reply, a pause among them, and after it in the same read.
  bytes.chunks = {"ab\x1b\x13", "c\x1b[5;10R", "d"};
  DecodingKeySource source(bytes);
  std::optional<CursorReport> report = source.awaitCursorReport(milliseconds{1000});
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (CursorReport{5, 10}));
  bytes.chunks.push_back("e");
  EXPECT_EQ(collectOnce(source), "ab!c");
  EXPECT_EQ(collectOnce(source), "d");
  EXPECT_EQ(collectOnce(source), "e");
  EXPECT_FALSE(source.kittyProtocolOffered());
}

TEST(DecodingKeySource, TheKittyAnswerBeforeTheReplyIsNoKey) {
  ScriptedBytes bytes;
  bytes.chunks = {"\x1b[?1u\x1b[1;1R"};
  DecodingKeySource source(bytes);
  EXPECT_TRUE(source.awaitCursorReport(milliseconds{1000}).has_value());
  EXPECT_TRUE(source.kittyProtocolOffered());
  EXPECT_EQ(collectOnce(source), "");
}

// A paste while the terminal answers: held, it still reaches the keyboard at
// most one arrival at a time, and the source ends only once it is all taken.
TEST(DecodingKeySource, HeldKeysAreHandedOverOneArrivalAtATime) {
  ScriptedBytes bytes;
  const std::size_t typed = KeySource::kLargestArrival + 904;
  bytes.chunks = {std::string(typed, 'x')};
  bytes.ended = true;
  DecodingKeySource source(bytes);
  EXPECT_FALSE(source.awaitCursorReport(milliseconds{1000}).has_value());
  EXPECT_FALSE(source.atEnd());
  EXPECT_EQ(collectOnce(source).size(), KeySource::kLargestArrival);
  EXPECT_FALSE(source.atEnd());
  EXPECT_EQ(collectOnce(source).size(), 904u);
  EXPECT_TRUE(source.atEnd());
}

TEST(DecodingKeySource, AWaitEndsInTimeForALoneEscape) {
  ScriptedBytes bytes;
  DecodingKeySource source(bytes);
  source.waitForInput(milliseconds{-1});
  bytes.chunks = {"\x1b"};
  EXPECT_EQ(collectOnce(source), "");
  source.waitForInput(milliseconds{-1});
  source.waitForInput(milliseconds{5});
  ASSERT_EQ(bytes.waits.size(), 3u);
  EXPECT_EQ(bytes.waits[0], milliseconds{-1}) << "nothing partial: the wait has no limit";
  EXPECT_GE(bytes.waits[1].count(), 0);
  EXPECT_LE(bytes.waits[1], KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(bytes.waits[2], milliseconds{5}) << "a shorter timeout stands";
}

TEST(DecodingKeySource, HeldKeysEndAWaitAtOnce) {
  ScriptedBytes bytes;
  bytes.chunks = {"q"};
  DecodingKeySource source(bytes);
  EXPECT_FALSE(source.awaitCursorReport(milliseconds{0}).has_value());
  source.waitForInput(milliseconds{-1});
  EXPECT_TRUE(bytes.waits.empty());
  EXPECT_EQ(collectOnce(source), "q");
}

}  // namespace
}  // namespace keldrane
