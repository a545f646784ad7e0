#pragma once

#include <cstddef>
#include <variant>

#include "input/key_queue.h"
#include "keys/key_press.h"
#include "keys/key_source.h"
#include "runtime/text.h"

namespace keldrane {

// What taking from the keyboard yields: the oldest key; a request made with a
// key that never reaches the queue (Pause, Ctrl+PrtSc), once no key is queued;
// the end of the keys; or nothing yet.
struct PauseRequested {};
struct PrinterCopyRequested {};
struct InputEnded {};
struct NoInputYet {};
using KeyboardEvent =
    std::variant<KeyPress, PauseRequested, PrinterCopyRequested, InputEnded, NoInputYet>;

// The keyboard queue and the two pending requests.
class Keyboard final : public KeyReceiver {
 public:
  // The source is asked for more only while fewer keys than this wait.
  static constexpr std::size_t kReadAheadThreshold = 1024;
  // A source hands over at most KeySource::kLargestArrival keys at a time, so
  // the queue never holds more than this.
  static constexpr std::size_t kQueueBound = kReadAheadThreshold - 1 + KeySource::kLargestArrival;

  // A keyboard that takes its keys and requests from the source, which must outlive it.
  explicit Keyboard(KeySource& source) : source_(&source), queue_(kQueueBound) {}

  // The poll: the oldest waiting key as a KeyText; the empty text when none
  // waits. Never waits. When no key waits and none will ever come, the
  // program ends normally.
  KeyText pollKey();
  // The take: the next event, without waiting, in this order: a queued key;
  // the end, when no key is queued and none will come; the printer-copy
  // request; the pause request; else NoInputYet.
  KeyboardEvent take();
  // The wait: blocks until a key may have arrived, so that a loop of polls or
  // takes uses no CPU; returns at once when a key waits or none will come.
  void waitForInput();
  // Drops every key typed so far.
  void discardTypeAhead();

  // A pause request gathered so far counts for nothing (one made during a pause).
  void forgetPauseRequest() { pauseRequested_ = false; }

  // Whether the keys come from redirected standard input, one byte per key.
  bool isByteStream() const { return source_->isByteStream(); }

  // KeyReceiver: where the source puts what arrived. Each request is a single
  // mark: presses before it is acted on count once.
  void receiveKey(KeyPress key) override { queue_.push(key); }
  void receivePauseRequest() override { pauseRequested_ = true; }
  void receivePrinterCopyRequest() override { printerCopyRequested_ = true; }

 private:
  void gather();

  KeySource* source_;
  KeyQueue queue_;
  bool pauseRequested_ = false;
  bool printerCopyRequested_ = false;
};

// The KeyText of a key press: 0 and the scan code for an extended key, else its character.
KeyText keyTextOf(KeyPress key);

}  // namespace keldrane
