#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Every control sequence the program sends to a terminal, each defined once:
// the painter's, and the terminal host's for taking over and handing back.
// The signal handlers cannot build strings, so the hand-back bytes are joined
// from these same definitions without allocating.
namespace keldrane::sequences {

inline constexpr std::string_view kControlIntroducer = "\x1b[";
inline constexpr std::string_view kBell = "\a";
inline constexpr std::string_view kLineEnd = "\r\n";

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kUnderlineCursor = "\x1b[4 q";
inline constexpr std::string_view kBlockCursor =
    "\x1b[2 q";  // no terminal draws a lower-half cursor
inline constexpr std::string_view kDefaultCursor = "\x1b[0 q";  // the user's own shape

inline constexpr std::string_view kResetAttributes = "\x1b[0m";
// A colour attribute is kAttributesBegin, "5;" for blink, the colours, kAttributesEnd.
inline constexpr std::string_view kAttributesBegin = "\x1b[0;";
inline constexpr std::string_view kAttributesEnd = "m";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kClearAll = "\x1b[2J";
// Rows wrap at the right margin, so a full redraw on a screen just as wide
// needs no line ends.
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";

inline constexpr std::string_view kBeginSync = "\x1b[?2026h";
inline constexpr std::string_view kEndSync = "\x1b[?2026l";
inline constexpr std::string_view kPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kPasteOff = "\x1b[?2004l";

inline constexpr std::string_view kKittyQuery = "\x1b[?u";
inline constexpr std::string_view kKittyPush = "\x1b[>1u";  // unambiguous key reports
inline constexpr std::string_view kKittyPop = "\x1b[<u";
inline constexpr std::string_view kCursorQuery = "\x1b[6n";

// Moves the cursor to the row and column, both from 1.
inline void appendMove(std::string& out, int row, int column) {
  out += kControlIntroducer;
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

// The parts joined into one array of bytes, usable where nothing may allocate.
template <const std::string_view&... Parts>
struct Joined {
  static constexpr std::size_t kSize = (Parts.size() + ...);
  static constexpr std::array<char, kSize> kBytes = [] {
    std::array<char, kSize> bytes{};
    std::size_t at = 0;
    for (std::string_view part : {Parts...}) {
      for (char byte : part) bytes[at++] = byte;
    }
    return bytes;
  }();
  static constexpr std::string_view view() { return {kBytes.data(), kSize}; }
};

// Every hand-back ends what a frame or a mode may have left on: synchronized
// output, bracketed paste, the attributes; then the cursor is shown in the
// user's shape. The normal path moves the cursor in between.
inline constexpr std::string_view kHandBackModes =
    Joined<kEndSync, kPasteOff, kResetAttributes>::view();
inline constexpr std::string_view kHandBackCursor = Joined<kDefaultCursor, kShowCursor>::view();

// The one hand-back of a terminal, joined in a fixed buffer so that a signal
// handler can build it: the kitty entry popped when it was pushed, the modes
// a frame may have left on ended, what the caller puts between (where the
// cursor goes), the cursor shown in the user's shape, and what follows (a
// handler's line end, so that the shell's prompt starts on a fresh one).
// Builds without allocating; a part that does not fit is left out.
class HandBackBytes {
 public:
  HandBackBytes(bool kittyPushed, std::string_view between, std::string_view after) {
    if (kittyPushed) add(kKittyPop);
    add(kHandBackModes);
    add(between);
    add(kHandBackCursor);
    add(after);
  }
  std::string_view view() const { return {bytes_.data(), used_}; }

 private:
  void add(std::string_view part) {
    if (part.size() > bytes_.size() - used_) return;
    for (char byte : part) bytes_[used_++] = byte;
  }

  std::array<char, 128> bytes_{};
  std::size_t used_ = 0;
};

// A full redraw on a larger terminal clears it in the default colours first.
inline constexpr std::string_view kClearInDefaultColours =
    Joined<kResetAttributes, kClearAll>::view();

// The start-up queries: the kitty keyboard query goes first, since a terminal
// that knows it answers before it reports the cursor.
inline constexpr std::string_view kStartQueries = Joined<kKittyQuery, kCursorQuery>::view();

}  // namespace keldrane::sequences
