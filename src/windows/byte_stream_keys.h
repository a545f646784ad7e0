#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "keys/key_source.h"
#include "windows/win32.h"

namespace keldrane {

// Redirected standard input: one byte per key, every byte unchanged, scan
// code 0. A pipe cannot be waited on, so a reader thread reads one chunk at
// a time ahead of the program and waits until it is taken before reading the
// next: what is read ahead never exceeds one chunk. The thread is left
// blocked in its read when the run ends; the process's end ends it.
class ByteStreamKeys final : public KeySource {
 public:
  static constexpr std::size_t kChunk = 4096;

  explicit ByteStreamKeys(HANDLE input);
  ~ByteStreamKeys() override;
  ByteStreamKeys(const ByteStreamKeys&) = delete;
  ByteStreamKeys& operator=(const ByteStreamKeys&) = delete;

  void collect(KeyReceiver& receiver) override;
  void waitForInput(std::chrono::milliseconds timeout) override;
  bool atEnd() const override { return ended_; }
  bool isByteStream() const override { return true; }

 private:
  // What the reader and the program share; the reader owns a reference too.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::string chunk;       // read, not yet taken
    bool finished = false;   // the end of the input, or a read that failed
    bool abandoned = false;  // the program takes nothing more
  };
  static void read(HANDLE input, std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  bool ended_ = false;
};

}  // namespace keldrane
