#pragma once

#include <cstdint>
#include <optional>

#include "keys/key_press.h"

namespace keldrane {

// The keys that terminal sequences name, before they become PC keys.
enum class TerminalKey : std::uint8_t {
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  up,
  down,
  right,
  left,
  home,
  end,
  insert,
  del,
  pageUp,
  pageDown,
  center,  // keypad 5 with Num Lock off
  enter,
  tab,
  backspace,
  escape,
  keypad0,
  keypad1,
  keypad2,
  keypad3,
  keypad4,
  keypad5,
  keypad6,
  keypad7,
  keypad8,
  keypad9,
  keypadDecimal,
  keypadDivide,
  keypadMultiply,
  keypadSubtract,
  keypadAdd,
  keypadEnter,
  keypadEqual,
  keypadSeparator,
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// Both sets of modifiers together.
Modifiers combine(Modifiers a, Modifiers b);

// The modifiers of an xterm or kitty modifier parameter (1 plus a bit set:
// shift 1, alt 2, ctrl 4, meta 32); super, hyper and the lock bits are ignored.
Modifiers modifiersOfParameter(int parameter);

// A key that a sequence names, with the modifiers the sequence itself implies
// (rxvt encodes some modifiers in the final byte).
struct NamedKey {
  TerminalKey key;
  Modifiers implied;
};

// CSI [1;m] X: the key of the final byte X.
std::optional<NamedKey> keyOfCsiFinal(char final);
// CSI n [;m] ~: the key of the number n.
std::optional<NamedKey> keyOfCsiNumber(int number);
// SS3 X: the key of the final byte X (cursor, F1 to F4, application keypad).
std::optional<NamedKey> keyOfSs3Final(char final);
// CSI [ X: the Linux console's F1 to F5.
std::optional<NamedKey> keyOfLinuxConsoleFinal(char final);
// CSI code u: the keys of the kitty keyboard protocol that are not characters.
std::optional<TerminalKey> keyOfKittyCode(int code);

// The PC key of a terminal key pressed with modifiers; none where the PC has
// no such combination. Alt takes precedence over Ctrl, Ctrl over Shift.
std::optional<KeyPress> pcKeyOf(TerminalKey key, Modifiers modifiers);

// The PC key of a printable ASCII character typed with Shift, Alt or Ctrl
// (not both of the last two); none where the PC has no such combination.
std::optional<KeyPress> pcKeyOfCharacter(std::uint8_t character, Modifiers modifiers);

// The scan code of the US-layout key that types a printable ASCII character.
std::uint8_t scanCodeOfCharacter(std::uint8_t character);

// The PC key of a control byte (0 to 31) typed alone, read as the Ctrl key
// that produces it; 8 is Ctrl+H here, since Backspace is the erase byte.
KeyPress pcKeyOfControlByte(std::uint8_t byte);

}  // namespace keldrane
