#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/key_press.h"

namespace keldrane {

// What the terminal's bytes amount to.
struct DecodedInput {
  enum class Kind {
    key,             // a key press for the keyboard queue
    pauseRequest,    // the host key for Ctrl+NumLock: never queued
    cursorReport,    // a reply to a cursor-position request
    kittyFlags,      // the terminal answered the kitty keyboard protocol query
  };
  Kind kind = Kind::key;
  KeyPress key;              // for Kind::key
  bool printerCopy = false;  // the key is Ctrl+PrtSc: also set the printer-copy request
  int row = 0;               // for Kind::cursorReport
  int column = 0;
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

// Turns the bytes of a terminal into PC key presses. Pure: it is fed bytes and
// the time that passed, and never reads anything itself.
class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it counts alone.
  static constexpr std::chrono::milliseconds kEscapeTimeout{25};

  // The byte the terminal sends for Backspace (termios VERASE); both 0x7F and
  // 0x08 are the PC's Backspace whatever it is.
  void setEraseByte(std::uint8_t byte) { eraseByte_ = byte; }
  // A cursor-position reply (CSI row;col R) is accepted only while one is expected.
  void expectCursorReport() { cursorReportExpected_ = true; }

  void feed(std::string_view bytes);
  // Time passed since the last call of feed or advance.
  void advance(std::chrono::milliseconds elapsed);

  // Whether a partial sequence waits for more bytes or for the timeout.
  bool hasPartial() const { return !partial_.empty(); }
  // How long until the partial sequence counts as complete.
  std::chrono::milliseconds timeUntilFlush() const;

  bool hasInput() const { return !decoded_.empty(); }
  DecodedInput takeInput();  // the oldest; requires hasInput()

 private:
  void decodeAvailable(bool flushPartial);
  void emitKey(std::uint8_t character, std::uint8_t scanCode, bool printerCopy = false);

  std::string partial_;
  std::chrono::milliseconds partialAge_{0};
  std::deque<DecodedInput> decoded_;
  std::uint8_t eraseByte_ = 0x7F;
  bool cursorReportExpected_ = false;
  bool inPaste_ = false;
};

}  // namespace keldrane
