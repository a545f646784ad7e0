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

}  // namespace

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
