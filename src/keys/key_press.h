#pragma once

#include <cstdint>

namespace keldrane {

// One key press as the PC keyboard reports it: a character code and a scan code.
struct KeyPress {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Whether the key is an extended one, known by its scan code alone: character
// code 0, or the 0xE0 or 0xF0 of a 101/102-key keyboard's separate block with
// a scan code (0xE0 typed with Alt and the keypad has none and stays a character).
constexpr bool isExtended(KeyPress key) {
  return key.character == 0 ||
         ((key.character == 0xE0 || key.character == 0xF0) && key.scanCode != 0);
}

// Scan codes of the extended keys the program names.
namespace ScanCode {
inline constexpr std::uint8_t f1 = 59;
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t pageUp = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t pageDown = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t ctrlPrtSc = 114;
inline constexpr std::uint8_t ctrlLeft = 115;
inline constexpr std::uint8_t ctrlRight = 116;
inline constexpr std::uint8_t ctrlEnd = 117;
inline constexpr std::uint8_t ctrlPageDown = 118;
inline constexpr std::uint8_t ctrlHome = 119;
}  // namespace ScanCode

}  // namespace keldrane
