#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "keys/decoding_key_source.h"
#include "keys/key_source.h"

namespace keldrane {

// A second descriptor that wakes a wait (a self-pipe written by signal
// handlers), and what to do when it does.
struct Wakeup {
  int fd = -1;
  std::function<void()> onWake;
};

// A descriptor's bytes as they arrive, read without blocking, one buffer per
// take; waiting is a poll() on the descriptor, so an idle program uses no
// CPU. The end of the descriptor's input, or a descriptor that cannot be read
// (closed, in error), is the end of the bytes.
class DescriptorBytes final : public ByteSupply {
 public:
  explicit DescriptorBytes(int fd) : fd_(fd) {}

  Taken take(std::span<char> buffer) override;
  bool waitForBytes(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return ended_; }

  int fd() const { return fd_; }
  void setWakeup(Wakeup wakeup) { wakeup_ = std::move(wakeup); }

 private:
  int fd_;
  Wakeup wakeup_;
  bool ended_ = false;
};

// Redirected standard input: one byte per key, every byte unchanged, scan code
// 0, one buffer per collect handed straight to the receiver.
class ByteStreamKeySource final : public KeySource {
 public:
  explicit ByteStreamKeySource(int inputFd) : bytes_(inputFd) {}

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return bytes_.atEnd(); }
  bool isByteStream() const override { return true; }
  void setWakeup(Wakeup wakeup) { bytes_.setWakeup(std::move(wakeup)); }

 private:
  DescriptorBytes bytes_;
};

// How long and how far the rest of an open paste is awaited at a hand-back.
struct PasteTailLimits {
  int quietMs = 300;         // no byte for this long: the paste has stopped coming
  int totalMs = 3000;        // however it trickles, no longer than this
  long maxBytes = 1L << 22;  // nor more than this
};

// Why the drop of a paste's tail stopped.
enum class PasteTailEnd : std::uint8_t { noPaste, endMarker, quiet, limit, closed };

// Async-signal-safe. Reads and drops the terminal's input: what has already
// arrived and, while a bracketed paste is open (pasteOpen: its start was
// decoded and its end was not; or its start is among these bytes), what
// still arrives, until the paste's end marker, a quiet interval or a limit.
// The terminal's flush at the hand-back then drops the rest; without this a
// long paste's tail, still arriving, would reach the shell as commands.
PasteTailEnd dropPasteTail(int fd, bool pasteOpen, const PasteTailLimits& limits = {});

}  // namespace keldrane
