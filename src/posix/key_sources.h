#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "keys/key_decoder.h"
#include "keys/key_source.h"
#include "screen/text_screen.h"

namespace keldrane {

// A second descriptor that wakes a wait (a self-pipe written by signal
// handlers), and what to do when it does.
struct Wakeup {
  int fd = -1;
  std::function<void()> onWake;
};

// Keys from the terminal: its bytes through the KeyDecoder straight to the
// receiver, read without blocking, one buffer per collect; waiting is a poll()
// on the terminal, so an idle program uses no CPU.
class TerminalKeySource final : public KeySource {
 public:
  explicit TerminalKeySource(int inputFd, std::uint8_t eraseByte = 0x7F);

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return ended_; }

  void setWakeup(Wakeup wakeup) { wakeup_ = std::move(wakeup); }

  // Asks for the terminal's cursor position (CSI 6n must already be written)
  // and waits for the reply at most the timeout; keys that arrive meanwhile
  // go to the receiver.
  std::optional<CursorPosition> awaitCursorReport(std::chrono::milliseconds timeout,
                                                  KeyReceiver& keys);
  // The kitty keyboard protocol answered the query.
  bool kittyProtocolOffered() const { return kittyOffered_; }

 private:
  void readAvailable();
  void drainDecoder(KeyReceiver& receiver);
  void ageDecoder();

  int inputFd_;
  Wakeup wakeup_;
  KeyDecoder decoder_;
  std::optional<CursorPosition> cursorReport_;
  bool kittyOffered_ = false;
  bool ended_ = false;
  bool moreWaiting_ = false;  // the last read filled its buffer
  std::chrono::steady_clock::time_point lastFeed_;
};

// Redirected standard input: one byte per key, every byte unchanged, scan code
// 0, one buffer per collect handed straight to the receiver.
class ByteStreamKeySource final : public KeySource {
 public:
  explicit ByteStreamKeySource(int inputFd) : inputFd_(inputFd) {}

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return ended_; }
  bool isByteStream() const override { return true; }
  void setWakeup(Wakeup wakeup) { wakeup_ = std::move(wakeup); }

 private:
  int inputFd_;
  Wakeup wakeup_;
  bool ended_ = false;
};

}  // namespace keldrane
