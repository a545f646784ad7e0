#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keys/key_press.h"
#include "keys/key_source.h"

namespace keldrane {

// A key press for the keyboard queue.
struct DecodedKey {
  KeyPress key;
  bool printerCopy = false;  // the key is Ctrl+PrtSc: also set the printer-copy request
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};
// The host key for Ctrl+NumLock: never queued.
struct PauseRequest {
  friend bool operator==(const PauseRequest&, const PauseRequest&) = default;
};
// A reply to a cursor-position request.
struct CursorReport {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};
// The terminal answered the kitty keyboard protocol query.
struct KittyFlags {
  int flags = 0;  // the enhancements in force
  friend bool operator==(const KittyFlags&, const KittyFlags&) = default;
};
// What the terminal's bytes amount to.
using DecodedInput = std::variant<DecodedKey, PauseRequest, CursorReport, KittyFlags>;

// Hands a key press (with its printer-copy request) or a pause request to the
// receiver and returns true; returns false for the terminal's replies, which
// only the source that asked for them knows what to do with.
bool handToReceiver(const DecodedInput& input, KeyReceiver& receiver);

// Turns the bytes of a terminal into PC key presses. Pure: it is fed bytes and
// the time that passed, and never reads anything itself.
class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it counts alone.
  static constexpr std::chrono::milliseconds kEscapeTimeout{25};
  // A paste whose end never comes (a cut line, noise) ends after this much
  // quiet, so that Enter and the editing keys work again.
  static constexpr std::chrono::milliseconds kPasteTimeout{1000};

  // The byte the terminal sends for Backspace (termios VERASE). It and 0x7F are
  // the PC's Backspace; 0x08, when it is not the erase byte, is Ctrl+H.
  void setEraseByte(std::uint8_t byte) { eraseByte_ = byte; }
  // A cursor-position reply (CSI row;col R) is accepted only while one is expected.
  void expectCursorReport() { cursorReportExpected_ = true; }

  // Decodes the bytes that arrived, after whatever waited from earlier reads.
  void feed(std::string_view bytes);
  // Time passed since the last call of feed or advance; a partial sequence
  // that has waited kEscapeTimeout since its last byte counts as complete.
  void advance(std::chrono::milliseconds elapsed);

  // Whether a partial sequence waits for more bytes or for the timeout.
  bool hasPartial() const {
    return !partial_.empty() || skippingOverlong_ || controlString_ != ControlString::none;
  }
  // How long until the partial sequence counts as complete; the maximum when
  // nothing waits for the timeout (a started reply waits for a byte that
  // cannot belong to it, however long that takes).
  std::chrono::milliseconds timeUntilFlush() const;

  // Inside a bracketed paste whose end has not arrived.
  bool inPaste() const { return inPaste_; }

  bool hasInput() const { return taken_ < decoded_.size(); }
  DecodedInput takeInput();  // the oldest; requires hasInput()

 private:
  // The longest sequence kept while it waits for its end; a longer one is
  // garbage, dropped up to its final byte.
  static constexpr std::size_t kMaxSequence = 64;
  // A terminal string being skipped, by how it may end: OSC also with BEL.
  enum class ControlString : std::uint8_t { none, operatingSystem, other };

  void decodeAvailable(bool flushPartial);
  bool waitsForTimeout() const;
  // Each decodes the unit at the start of the bytes and returns how many bytes
  // it took; 0 means that the unit is incomplete and waits for more bytes.
  std::size_t decodeOne(std::string_view bytes, bool flush);
  std::size_t decodeEscape(std::string_view bytes, bool flush, bool alt);
  std::size_t decodeEscapeBeforeEscape(std::string_view bytes, bool flush);
  std::size_t decodeSequence(std::string_view bytes, bool flush, bool alt, bool eightBit);
  std::size_t decodeEightBit(std::string_view bytes);
  std::size_t decodeUtf8(std::string_view bytes, bool flush, bool pasted);
  std::size_t decodePasted(std::string_view bytes, bool flush);
  static std::optional<ControlString> controlStringOf(std::uint8_t introducer);
  void beginControlString(ControlString kind, std::uint8_t introducer);
  std::size_t skipControlString(std::string_view bytes, bool flush);
  std::size_t skipStringText(std::string_view bytes);
  bool endsControlString(std::uint8_t byte) const;
  void endControlString();
  void emit(std::optional<DecodedInput> input);

  std::string partial_;
  std::chrono::milliseconds partialAge_{0};
  std::vector<DecodedInput> decoded_;  // the oldest not yet taken at taken_
  std::size_t taken_ = 0;
  std::uint8_t eraseByte_ = 0x7F;
  bool cursorReportExpected_ = false;
  bool inPaste_ = false;
  std::chrono::milliseconds pasteQuiet_{0};
  bool skippingOverlong_ = false;
  ControlString controlString_ = ControlString::none;
  std::uint8_t stringIntroducer_ = 0;  // the byte after Esc that began it; 0 for an 8-bit one
  std::size_t stringLength_ = 0;       // the bytes skipped so far, Esc and introducer excluded
  std::size_t stringUtf8Pending_ = 0;  // continuation bytes a UTF-8 character in it still needs
};

}  // namespace keldrane
