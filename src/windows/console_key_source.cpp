/*
 * Reads key events in batches and weaves the pending breaks in where they came. collect first
 * settles the breaks, each after the events counted before it, then reads up to one more batch;
 * readEvents decodes a batch and hands it on. Both add to keysThisCollect_, which starts at 0 in
 * each collect. A failed read or wait sets ended_, after which collect and waitForInput return at
 * once.
 */
#include "windows/console_key_source.h"

#include <algorithm>
#include <array>

#include "windows/console_keys.h"

namespace keldrane {
namespace {

// Events read at a time; with their repeat counts they stay within one arrival.
constexpr DWORD kEventBatch = 128;

ConsoleKeyEvent keyEventOf(const KEY_EVENT_RECORD& record) {
  return ConsoleKeyEvent{.keyDown = record.bKeyDown != 0,
                         .virtualKey = record.wVirtualKeyCode,
                         .character = static_cast<char16_t>(record.uChar.UnicodeChar),
                         .controlKeyState = record.dwControlKeyState};
}

}  // namespace

bool ConsoleKeySource::readEvents(DWORD count, KeyReceiver& receiver) {
  std::array<INPUT_RECORD, kEventBatch> records{};
  DWORD read = 0;
  count = std::min(count, kEventBatch);
  if (count == 0) return false;
  if (!ReadConsoleInputW(input_, records.data(), count, &read)) {
    ended_ = true;
    return false;
  }
  for (DWORD i = 0; i < read; ++i) {
    // Other events, such as mouse moves and resizes, are used up without giving a key.
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    std::optional<DecodedInput> input = decodeConsoleKey(keyEventOf(key));
    if (!input) continue;
    // A held key repeats; what exceeds one arrival is dropped, as a full
    // keyboard buffer drops keys.
    WORD repeats = std::max<WORD>(key.wRepeatCount, 1);
    for (WORD n = 0; n < repeats && keysThisCollect_ < kLargestArrival; ++n, ++keysThisCollect_) {
      handToReceiver(*input, receiver);
    }
  }
  return read > 0;
}

void ConsoleKeySource::collect(KeyReceiver& receiver) {
  if (ended_) return;
  keysThisCollect_ = 0;
  // The events that were waiting when a break came go before it.
  DWORD readSoFar = 0;
  // The counts run from the start of this collect: with 5 and 8, five events go before the first
  // break and three more before the second.
  for (const ConsoleSignals::Break& pending : signals_.take()) {
    while (readSoFar < pending.eventsBefore && !ended_) {
      DWORD before = pending.eventsBefore - readSoFar;
      DWORD available = 0;
      // ReadConsoleInputW blocks on an empty queue, so it is called only when events are waiting.
      if (!GetNumberOfConsoleInputEvents(input_, &available) || available == 0) break;
      DWORD count = std::min({before, available, kEventBatch});
      if (!readEvents(count, receiver)) break;
      readSoFar += count;
    }
    handToReceiver(pending.input, receiver);
    ++keysThisCollect_;
  }
  DWORD available = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &available)) {
    ended_ = true;
    return;
  }
  if (available > 0) readEvents(available, receiver);
}

void ConsoleKeySource::waitForInput(std::chrono::milliseconds timeout) {
  if (ended_) return;
  HANDLE handles[] = {input_, signals_.event()};
  DWORD wait = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
  // The input handle comes first, so that a count of 1 leaves out a null event.
  DWORD count = signals_.event() != nullptr ? 2 : 1;
  if (WaitForMultipleObjects(count, handles, FALSE, wait) == WAIT_FAILED) ended_ = true;
}

}  // namespace keldrane
