#include "posix/key_sources.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "posix/posix.h"

namespace keldrane {
namespace {

using std::chrono::milliseconds;

int pollTimeout(milliseconds timeout) {
  if (timeout.count() < 0) return -1;
  return static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
}

// Follows the bracketed paste markers, ESC [ 2 0 0 ~ and ESC [ 2 0 1 ~,
// through the bytes, across reads.
class PasteMarkers {
 public:
  explicit PasteMarkers(bool open) : open_(open) {}
  bool open() const { return open_; }
  // Returns true when the bytes closed the paste; the bytes after it are
  // not looked at.
  bool closedBy(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (step(bytes[i]) && !open_) return true;
    }
    return false;
  }

 private:
  static constexpr char kPrefix[] = "\x1b[20";
  static constexpr std::size_t kPrefixSize = sizeof kPrefix - 1;

  // Returns true when a marker ended here.
  bool step(char byte) {
    if (matched_ < kPrefixSize) {
      matched_ = byte == kPrefix[matched_] ? matched_ + 1 : (byte == kPrefix[0] ? 1 : 0);
      return false;
    }
    if (matched_ == kPrefixSize && (byte == '0' || byte == '1')) {
      opens_ = byte == '0';
      ++matched_;
      return false;
    }
    bool ended = matched_ == kPrefixSize + 1 && byte == '~';
    if (ended) open_ = opens_;
    matched_ = byte == kPrefix[0] ? 1 : 0;
    return ended;
  }

  bool open_;
  bool opens_ = false;
  std::size_t matched_ = 0;
};

}  // namespace

PasteTailEnd dropPasteTail(int fd, bool pasteOpen, const PasteTailLimits& limits) {
  PasteMarkers markers(pasteOpen);
  const long start = posix::monotonicMilliseconds();
  long lastByte = start;
  long dropped = 0;
  char buffer[4096];
  for (;;) {
    const long now = posix::monotonicMilliseconds();
    if (now - start >= limits.totalMs || dropped >= limits.maxBytes) {
      return PasteTailEnd::limit;
    }
    // What has arrived is read at once; only an open paste is waited for.
    int timeout = 0;
    if (markers.open()) {
      timeout = static_cast<int>(std::min(lastByte + limits.quietMs, start + limits.totalMs) - now);
      timeout = std::max(timeout, 0);
    }
    pollfd ready{fd, POLLIN, 0};
    posix::Result count = posix::poll(&ready, 1, timeout);
    if (!count.ok() || (ready.revents & POLLNVAL) != 0) return PasteTailEnd::closed;
    if (count.value == 0) {
      if (!markers.open()) return PasteTailEnd::noPaste;
      if (posix::monotonicMilliseconds() - lastByte >= limits.quietMs) return PasteTailEnd::quiet;
      continue;
    }
    posix::Result got = posix::read(fd, buffer, sizeof buffer);
    if (got.failedWith(EAGAIN)) continue;
    if (!got.ok() || got.value == 0) return PasteTailEnd::closed;
    lastByte = posix::monotonicMilliseconds();
    dropped += got.value;
    if (markers.closedBy(buffer, static_cast<std::size_t>(got.value))) {
      return PasteTailEnd::endMarker;
    }
  }
}

// At most one buffer of what the descriptor holds; the keyboard asks again
// while its queue is short, so that a large input is read as it is used.
ByteSupply::Taken DescriptorBytes::take(std::span<char> buffer) {
  while (!ended_) {
    pollfd ready{fd_, POLLIN, 0};
    posix::Result count = posix::poll(&ready, 1, 0);
    if (!count.ok() || (ready.revents & POLLNVAL) != 0) break;
    if (count.value == 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return {};
    posix::Result got = posix::read(fd_, buffer.data(), buffer.size());
    if (got.failedWith(EAGAIN)) continue;
    if (!got.ok() || got.value == 0) break;
    const auto size = static_cast<std::size_t>(got.value);
    return {size, size == buffer.size()};
  }
  ended_ = true;
  return {};
}

// Returns early, after its action, when the wakeup fires.
bool DescriptorBytes::waitForBytes(milliseconds timeout) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeup_.fd, POLLIN, 0}};
  nfds_t count = wakeup_.fd >= 0 ? 2 : 1;
  posix::Result result = posix::poll(fds, count, pollTimeout(timeout));
  if (result.value > 0 && count == 2 && (fds[1].revents & POLLIN) != 0 && wakeup_.onWake) {
    wakeup_.onWake();
  }
  return result.ok();
}

void ByteStreamKeySource::collect(KeyReceiver& receiver) {
  std::array<char, kLargestArrival> buffer;
  ByteSupply::Taken taken = bytes_.take(buffer);
  for (std::size_t i = 0; i < taken.size; ++i) {
    receiver.receiveKey(KeyPress{static_cast<std::uint8_t>(buffer[i]), 0});
  }
}

void ByteStreamKeySource::waitForInput(milliseconds timeout) {
  if (atEnd()) return;
  // A failed wait returns at once: the next read finds out what is wrong.
  bytes_.waitForBytes(timeout);
}

}  // namespace keldrane
