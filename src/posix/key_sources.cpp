#include "posix/key_sources.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <variant>

#include "posix/posix.h"

namespace keldrane {
namespace {

using std::chrono::milliseconds;

enum class ReadResult { drained, more, ended };

// A byte is at most one key.
constexpr std::size_t kReadChunk = KeySource::kLargestArrival;

int pollTimeout(milliseconds timeout) {
  if (timeout.count() < 0) return -1;
  return static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
}

// Blocks until fd has something to read or the timeout passes (negative: no
// limit); returns early, after its action, when the wakeup fires.
void waitForReadable(int fd, const Wakeup& wakeup, milliseconds timeout) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeup.fd, POLLIN, 0}};
  nfds_t count = wakeup.fd >= 0 ? 2 : 1;
  // A failed wait returns at once: the next read finds out what is wrong.
  posix::Result result = posix::poll(fds, count, pollTimeout(timeout));
  if (result.value > 0 && count == 2 && (fds[1].revents & POLLIN) != 0 && wakeup.onWake) {
    wakeup.onWake();
  }
}

// Reads without blocking at most one buffer of what fd holds, handing it to
// take; the keyboard asks again while its queue is short, so that a large
// input is read as it is used. Returns false once the descriptor is at its
// end or unusable (closed, in error), which is the end of the keys.
template <class Take>
ReadResult readWithoutWaiting(int fd, Take take) {
  char buffer[kReadChunk];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    posix::Result count = posix::poll(&ready, 1, 0);
    if (!count.ok()) return ReadResult::ended;
    if (count.value == 0) return ReadResult::drained;
    if ((ready.revents & POLLNVAL) != 0) return ReadResult::ended;
    if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return ReadResult::drained;
    posix::Result got = posix::read(fd, buffer, sizeof buffer);
    if (got.failedWith(EAGAIN)) continue;
    if (!got.ok() || got.value == 0) return ReadResult::ended;
    const auto size = static_cast<std::size_t>(got.value);
    take(std::string_view(buffer, size));
    return size < sizeof buffer ? ReadResult::drained : ReadResult::more;
  }
}

}  // namespace

TerminalKeySource::TerminalKeySource(int inputFd, std::uint8_t eraseByte)
    : inputFd_(inputFd), lastFeed_(std::chrono::steady_clock::now()) {
  decoder_.setEraseByte(eraseByte);
}

void TerminalKeySource::ageDecoder() {
  auto now = std::chrono::steady_clock::now();
  decoder_.advance(std::chrono::duration_cast<milliseconds>(now - lastFeed_));
  lastFeed_ = now;
}

void TerminalKeySource::readAvailable() {
  // The end of the terminal's input means the terminal went away. Bytes left
  // waiting by the previous read arrived in time: the decoder is not aged
  // before them, so that no sequence split there is taken apart.
  ReadResult result = readWithoutWaiting(inputFd_, [this](std::string_view bytes) {
    if (moreWaiting_) {
      lastFeed_ = std::chrono::steady_clock::now();
    } else {
      ageDecoder();
    }
    decoder_.feed(bytes);
  });
  ended_ = result == ReadResult::ended;
  moreWaiting_ = result == ReadResult::more;
}

void TerminalKeySource::drainDecoder(KeyReceiver& receiver) {
  while (decoder_.hasInput()) {
    const DecodedInput input = decoder_.takeInput();
    if (handToReceiver(input, receiver)) continue;
    if (const auto* report = std::get_if<CursorReport>(&input)) {
      cursorReport_ = CursorPosition{report->row, report->column};
    } else if (std::holds_alternative<KittyFlags>(input)) {
      kittyOffered_ = true;
    }
  }
}

void TerminalKeySource::collect(KeyReceiver& receiver) {
  if (!ended_) readAvailable();
  if (!moreWaiting_) ageDecoder();
  drainDecoder(receiver);
}

void TerminalKeySource::waitForInput(milliseconds timeout) {
  if (ended_) return;
  if (decoder_.hasPartial()) {
    milliseconds flush = decoder_.timeUntilFlush();
    if (timeout.count() < 0 || flush < timeout) timeout = flush;
  }
  waitForReadable(inputFd_, wakeup_, timeout);
}

std::optional<CursorPosition> TerminalKeySource::awaitCursorReport(milliseconds timeout,
                                                                   KeyReceiver& keys) {
  decoder_.expectCursorReport();
  cursorReport_.reset();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!cursorReport_ && !ended_) {
    readAvailable();
    if (!moreWaiting_) ageDecoder();
    drainDecoder(keys);
    if (cursorReport_) break;
    auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{inputFd_, POLLIN, 0};
    // A wait that fails cannot be waited out: the reply is given up.
    if (!posix::poll(&ready, 1, pollTimeout(left)).ok()) break;
  }
  return cursorReport_;
}

void ByteStreamKeySource::collect(KeyReceiver& receiver) {
  if (ended_) return;
  ReadResult result = readWithoutWaiting(inputFd_, [&receiver](std::string_view bytes) {
    for (char byte : bytes) receiver.receiveKey(KeyPress{static_cast<std::uint8_t>(byte), 0});
  });
  ended_ = result == ReadResult::ended;
}

void ByteStreamKeySource::waitForInput(milliseconds timeout) {
  if (ended_) return;
  waitForReadable(inputFd_, wakeup_, timeout);
}

}  // namespace keldrane
