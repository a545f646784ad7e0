#pragma once

#include <optional>
#include <string_view>

#include "keys/key_decoder.h"
#include "keys/key_tables.h"

// Host keys for the PC's special combinations. Terminals have no Break,
// NumLock-with-Ctrl or PrtSc-with-Ctrl of their own, so these stand for them:
//
//   PC key         kitty keyboard protocol            any terminal
//   Ctrl+Break     Ctrl+Pause, Ctrl+Scroll Lock       Ctrl+Alt+B
//   Ctrl+NumLock   Pause, Ctrl+Num Lock               Ctrl+Alt+S, Ctrl+Alt+W
//   Ctrl+PrtSc     Print Screen, with or without Ctrl Ctrl+Alt+P
//
// Pause alone pauses and Ctrl+Pause breaks, as on a PC keyboard. Print Screen
// counts without Ctrl too, since desktops often take one of the two for
// themselves. The Ctrl+Alt letters arrive as Esc and a control byte (or as
// xterm's 8-bit meta character, U+0080 plus the control byte) in every
// terminal without configuration; the PC has no key for Ctrl+Alt with a
// letter, so they take nothing from the editor: Ctrl+Alt with any other
// letter is dropped.
//
// The bytes and codes below are the ones the page's buttons and its key
// handler send, which a test checks against the page's script.
namespace keldrane::host_keys {

// What every terminal sends for the host keys, and for Ctrl+T, which shows
// the key labels and which browsers keep for a new tab.
inline constexpr std::string_view kCtrlBreakBytes = "\x1b\x02";    // Ctrl+Alt+B
inline constexpr std::string_view kPauseBytes = "\x1b\x13";        // Ctrl+Alt+S
inline constexpr std::string_view kPrinterCopyBytes = "\x1b\x10";  // Ctrl+Alt+P
inline constexpr std::string_view kKeyLabelsBytes = "\x14";        // Ctrl+T

// The kitty keyboard protocol's codes of the PC keys that terminals lack.
inline constexpr int kScrollLockCode = 57359;
inline constexpr int kNumLockCode = 57360;
inline constexpr int kPrintScreenCode = 57361;
inline constexpr int kPauseCode = 57362;

}  // namespace keldrane::host_keys

namespace keldrane {

// Ctrl+Alt with a letter: a host key, or nothing.
std::optional<DecodedInput> ctrlAltLetterInput(std::uint8_t letter);
// A kitty code of a host key with its modifiers: the host key, or nothing.
std::optional<DecodedInput> kittyHostInput(int code, Modifiers modifiers);

}  // namespace keldrane
