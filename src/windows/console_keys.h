#pragma once

#include <cstdint>
#include <optional>

#include "keys/host_keys.h"

namespace keldrane {

// The fields of a console key event that the keys depend on, as the console
// reports them: the virtual key, the UTF-16 unit it typed (0 for none), the
// modifier and lock state, and whether the key went down.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;
  std::uint32_t controlKeyState = 0;
};

// The bits of controlKeyState.
namespace console_key_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;  // a key of the separate blocks
}  // namespace console_key_state

// The PC key, or the host key, of one console key event, through the same
// tables as a terminal's keys; none for releases, lone modifiers and keys the
// PC has no code for. Ctrl+Alt with a letter is a host key, as in a terminal,
// unless the pair is AltGr typing a character of the layout.
std::optional<DecodedInput> decodeConsoleKey(const ConsoleKeyEvent& event);

}  // namespace keldrane
