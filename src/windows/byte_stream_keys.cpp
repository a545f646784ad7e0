/*
 * A detached thread fills one chunk from ReadFile, and collect swaps it out and hands its bytes
 * on. The mutex guards the chunk and both flags, and one condition variable serves both
 * directions: data or the end for the program, an emptied chunk or abandonment for the reader.
 * ended_ stays on the program's side and needs no lock.
 */
#include "windows/byte_stream_keys.h"

#include <thread>

namespace keldrane {

ByteStreamKeys::ByteStreamKeys(HANDLE input) : shared_(std::make_shared<Shared>()) {
  std::thread(&ByteStreamKeys::read, input, shared_).detach();
}

// There is no join: the reader may sit in ReadFile for good, and its own reference keeps the
// shared state alive.
ByteStreamKeys::~ByteStreamKeys() {
  std::lock_guard lock(shared_->mutex);
  shared_->abandoned = true;
  shared_->changed.notify_all();
}

void ByteStreamKeys::read(HANDLE input, std::shared_ptr<Shared> shared) {
  std::string buffer(kChunk, '\0');
  for (;;) {
    DWORD got = 0;
    // A closed pipe, a closed handle and the end of a file all end the input.
    BOOL ok = ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
    // Locked only after the read, so that a blocked read never holds up collect.
    std::unique_lock lock(shared->mutex);
    if (!ok || got == 0) {
      shared->finished = true;
      shared->changed.notify_all();
      return;
    }
    shared->chunk.assign(buffer.data(), got);
    shared->changed.notify_all();
    shared->changed.wait(lock, [&] { return shared->chunk.empty() || shared->abandoned; });
    if (shared->abandoned) return;
  }
}

void ByteStreamKeys::collect(KeyReceiver& receiver) {
  if (ended_) return;
  std::string taken;
  {
    std::lock_guard lock(shared_->mutex);
    taken.swap(shared_->chunk);
    if (taken.empty() && shared_->finished) ended_ = true;
    shared_->changed.notify_all();
  }
  for (char byte : taken) receiver.receiveKey(KeyPress{static_cast<std::uint8_t>(byte), 0});
}

void ByteStreamKeys::waitForInput(std::chrono::milliseconds timeout) {
  if (ended_) return;
  std::unique_lock lock(shared_->mutex);
  auto ready = [this] { return !shared_->chunk.empty() || shared_->finished; };
  if (timeout.count() < 0) {
    shared_->changed.wait(lock, ready);
  } else {
    shared_->changed.wait_for(lock, timeout, ready);
  }
}

}  // namespace keldrane
