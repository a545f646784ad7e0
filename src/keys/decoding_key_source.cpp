#include "keys/decoding_key_source.h"

#include <algorithm>
#include <array>
#include <variant>

namespace keldrane {

using std::chrono::milliseconds;

DecodingKeySource::DecodingKeySource(ByteSupply& bytes, std::uint8_t eraseByte)
    : bytes_(&bytes), lastFeed_(std::chrono::steady_clock::now()) {
  decoder_.setEraseByte(eraseByte);
}

void DecodingKeySource::ageDecoder() {
  auto now = std::chrono::steady_clock::now();
  decoder_.advance(std::chrono::duration_cast<milliseconds>(now - lastFeed_));
  lastFeed_ = now;
}

// Bytes left waiting by the previous take arrived in time: the decoder is not
// aged before them, so that no sequence split there is taken apart. A byte is
// at most one key, so one buffer never exceeds an arrival.
void DecodingKeySource::readAvailable() {
  std::array<char, kLargestArrival> buffer;
  ByteSupply::Taken taken = bytes_->take(buffer);
  if (taken.size > 0) {
    if (moreWaiting_) {
      lastFeed_ = std::chrono::steady_clock::now();
    } else {
      ageDecoder();
    }
    decoder_.feed(std::string_view(buffer.data(), taken.size));
  }
  moreWaiting_ = taken.more;
}

// What has arrived, decoded as far as the time that passed completes it.
void DecodingKeySource::arrive(KeyReceiver* receiver) {
  if (!bytes_->atEnd()) readAvailable();
  if (!moreWaiting_) ageDecoder();
  gather(receiver);
}

// Takes the decoder's output: the replies are noted, the keys and requests go
// to the receiver, or are held when there is none yet.
void DecodingKeySource::gather(KeyReceiver* receiver) {
  while (decoder_.hasInput()) {
    DecodedInput input = decoder_.takeInput();
    if (const auto* report = std::get_if<CursorReport>(&input)) {
      cursorReport_ = *report;
    } else if (std::holds_alternative<KittyFlags>(input)) {
      kittyOffered_ = true;
    } else if (receiver != nullptr) {
      handToReceiver(input, *receiver);
    } else {
      held_.push_back(input);
    }
  }
}

void DecodingKeySource::handHeld(KeyReceiver& receiver) {
  std::size_t end = std::min(held_.size(), heldTaken_ + kLargestArrival);
  for (; heldTaken_ < end; ++heldTaken_) handToReceiver(held_[heldTaken_], receiver);
  if (heldTaken_ == held_.size()) {
    held_.clear();
    heldTaken_ = 0;
  }
}

void DecodingKeySource::collect(KeyReceiver& receiver) {
  // What was held while a reply was awaited goes first, on its own, so that
  // no collect hands over more than one arrival.
  if (held_.empty()) {
    arrive(&receiver);
  } else {
    handHeld(receiver);
  }
}

void DecodingKeySource::waitForInput(milliseconds timeout) {
  if (atEnd() || !held_.empty()) return;
  // A started reply waits for its bytes, not for the timeout.
  milliseconds flush = decoder_.timeUntilFlush();
  if (flush != milliseconds::max() && (timeout.count() < 0 || flush < timeout)) timeout = flush;
  // A failed wait returns at once: the next take finds out what is wrong.
  bytes_->waitForBytes(timeout);
}

std::optional<CursorReport> DecodingKeySource::awaitCursorReport(milliseconds timeout) {
  decoder_.expectCursorReport();
  cursorReport_.reset();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!bytes_->atEnd()) {
    arrive(nullptr);
    if (cursorReport_) break;
    auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    // A wait that fails cannot be waited out: the reply is given up.
    if (left.count() <= 0 || !bytes_->waitForBytes(left)) break;
  }
  return cursorReport_;
}

}  // namespace keldrane
