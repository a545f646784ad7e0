#pragma once

#include <cstdint>

namespace keldrane {

// The character codes below 32 that the screen performs, the line editor or
// the key decoder gives a meaning, and Delete, each named once.
inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCursorHome = 11;  // vertical tab on the screen
inline constexpr std::uint8_t kFormFeed = 12;    // clears the screen
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kDelete = 127;  // what most terminals' Backspace sends

// Tab stops, on the screen and in the edited line, are this many columns apart.
inline constexpr int kTabWidth = 8;

// The code that Ctrl with a key of the row from @ to _ sends: Ctrl+C is 3.
constexpr std::uint8_t ctrl(char key) {
  return static_cast<std::uint8_t>(key & 0x1F);
}

}  // namespace keldrane
