#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "keys/key_decoder.h"
#include "keys/key_source.h"

namespace keldrane {

// Where a decoding key source gets a terminal's bytes: a descriptor, a page's
// widget. It only reads and waits; the decoding is the source's.
class ByteSupply {
 public:
  // What one take got: how many bytes, and whether the buffer was filled
  // with more still waiting, so that they count as arrived with these.
  struct Taken {
    std::size_t size = 0;
    bool more = false;
  };

  virtual ~ByteSupply() = default;
  // Copies what has arrived into the buffer without waiting.
  virtual Taken take(std::span<char> buffer) = 0;
  // Blocks until bytes may have arrived or the timeout passes (negative: no
  // limit); false when the wait cannot be made at all.
  virtual bool waitForBytes(std::chrono::milliseconds timeout) = 0;
  // No byte will ever come again.
  virtual bool atEnd() const = 0;
};

// Keys from a terminal's bytes: each arrival through the KeyDecoder, aged by
// the time that passed, straight to the receiver. A wait ends in time for a
// partial sequence to count alone. The terminal's replies (the cursor
// position, the kitty protocol's flags) are the source's own; keys typed
// while it waits for one are kept and handed over first.
class DecodingKeySource final : public KeySource {
 public:
  explicit DecodingKeySource(ByteSupply& bytes, std::uint8_t eraseByte = 0x7F);

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return held_.empty() && bytes_->atEnd(); }

  // Waits at most the timeout for the reply to a cursor-position request
  // already sent; what arrives meanwhile is kept for the first collect.
  std::optional<CursorReport> awaitCursorReport(std::chrono::milliseconds timeout);
  // The bytes read so far end inside a bracketed paste.
  bool pasteOpen() const { return decoder_.inPaste(); }
  // The kitty keyboard protocol answered its query.
  bool kittyProtocolOffered() const { return kittyOffered_; }

 private:
  void readAvailable();
  void arrive(KeyReceiver* receiver);
  void ageDecoder();
  void gather(KeyReceiver* receiver);
  void handHeld(KeyReceiver& receiver);

  ByteSupply* bytes_;
  KeyDecoder decoder_;
  std::vector<DecodedInput> held_;  // keys and requests not yet handed over, oldest first
  std::size_t heldTaken_ = 0;
  std::optional<CursorReport> cursorReport_;
  bool kittyOffered_ = false;
  bool moreWaiting_ = false;  // the last take filled its buffer
  std::chrono::steady_clock::time_point lastFeed_;
};

}  // namespace keldrane
