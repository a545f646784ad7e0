#include "windows/console_keys.h"

#include "charset/cp437.h"
#include "keys/key_tables.h"

namespace keldrane {
namespace {

using namespace console_key_state;

// The virtual keys that name keys rather than characters.
namespace vk {
constexpr std::uint16_t kCancel = 0x03;  // Ctrl+Break
constexpr std::uint16_t kBack = 0x08;
constexpr std::uint16_t kTab = 0x09;
constexpr std::uint16_t kClear = 0x0C;  // keypad 5 with Num Lock off
constexpr std::uint16_t kReturn = 0x0D;
constexpr std::uint16_t kShiftKey = 0x10;
constexpr std::uint16_t kControl = 0x11;
constexpr std::uint16_t kMenu = 0x12;  // Alt
constexpr std::uint16_t kPause = 0x13;
constexpr std::uint16_t kCapital = 0x14;
constexpr std::uint16_t kEscape = 0x1B;
constexpr std::uint16_t kPrior = 0x21;
constexpr std::uint16_t kNext = 0x22;
constexpr std::uint16_t kEnd = 0x23;
constexpr std::uint16_t kHome = 0x24;
constexpr std::uint16_t kLeft = 0x25;
constexpr std::uint16_t kUp = 0x26;
constexpr std::uint16_t kRight = 0x27;
constexpr std::uint16_t kDown = 0x28;
constexpr std::uint16_t kSnapshot = 0x2C;  // Print Screen
constexpr std::uint16_t kInsert = 0x2D;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t kNumpad0 = 0x60;
constexpr std::uint16_t kNumpad9 = 0x69;
constexpr std::uint16_t kMultiply = 0x6A;
constexpr std::uint16_t kAdd = 0x6B;
constexpr std::uint16_t kSeparator = 0x6C;
constexpr std::uint16_t kSubtract = 0x6D;
constexpr std::uint16_t kDecimal = 0x6E;
constexpr std::uint16_t kDivide = 0x6F;
constexpr std::uint16_t kF1 = 0x70;
constexpr std::uint16_t kF12 = 0x7B;
constexpr std::uint16_t kNumLock = 0x90;
constexpr std::uint16_t kScroll = 0x91;
constexpr std::uint16_t kLeftWindows = 0x5B;
constexpr std::uint16_t kApplications = 0x5D;
}  // namespace vk

std::optional<TerminalKey> offsetKey(TerminalKey first, int offset) {
  return static_cast<TerminalKey>(static_cast<int>(first) + offset);
}

// The keys that a virtual key names, where the PC has them.
std::optional<TerminalKey> namedKeyOf(std::uint16_t key, bool enhanced) {
  if (key >= vk::kF1 && key <= vk::kF12) return offsetKey(TerminalKey::f1, key - vk::kF1);
  if (key >= vk::kNumpad0 && key <= vk::kNumpad9) {
    return offsetKey(TerminalKey::keypad0, key - vk::kNumpad0);
  }
  switch (key) {
    case vk::kUp:
      return TerminalKey::up;
    case vk::kDown:
      return TerminalKey::down;
    case vk::kRight:
      return TerminalKey::right;
    case vk::kLeft:
      return TerminalKey::left;
    case vk::kHome:
      return TerminalKey::home;
    case vk::kEnd:
      return TerminalKey::end;
    case vk::kInsert:
      return TerminalKey::insert;
    case vk::kDelete:
      return TerminalKey::del;
    case vk::kPrior:
      return TerminalKey::pageUp;
    case vk::kNext:
      return TerminalKey::pageDown;
    case vk::kClear:
      return TerminalKey::center;
    case vk::kReturn:
      return enhanced ? TerminalKey::keypadEnter : TerminalKey::enter;
    case vk::kTab:
      return TerminalKey::tab;
    case vk::kBack:
      return TerminalKey::backspace;
    case vk::kEscape:
      return TerminalKey::escape;
    case vk::kMultiply:
      return TerminalKey::keypadMultiply;
    case vk::kAdd:
      return TerminalKey::keypadAdd;
    case vk::kSeparator:
      return TerminalKey::keypadSeparator;
    case vk::kSubtract:
      return TerminalKey::keypadSubtract;
    case vk::kDecimal:
      return TerminalKey::keypadDecimal;
    case vk::kDivide:
      return TerminalKey::keypadDivide;
    default:
      return std::nullopt;
  }
}

// The PC's Pause, Print Screen, Num Lock and Scroll Lock keys, which the
// console reports itself, go where the kitty protocol's reports of them go.
std::optional<int> hostKeyCodeOf(std::uint16_t key) {
  switch (key) {
    case vk::kPause:
      return host_keys::kPauseCode;
    case vk::kCancel:
      return host_keys::kPauseCode;  // always with Ctrl
    case vk::kSnapshot:
      return host_keys::kPrintScreenCode;
    case vk::kNumLock:
      return host_keys::kNumLockCode;
    case vk::kScroll:
      return host_keys::kScrollLockCode;
    default:
      return std::nullopt;
  }
}

bool isModifierOrLock(std::uint16_t key) {
  return key == vk::kShiftKey || key == vk::kControl || key == vk::kMenu || key == vk::kCapital ||
         (key >= vk::kLeftWindows && key <= vk::kApplications);
}

bool isLetterKey(std::uint16_t key) {
  return key >= 'A' && key <= 'Z';
}
bool isDigitKey(std::uint16_t key) {
  return key >= '0' && key <= '9';
}

std::optional<DecodedInput> keyInput(std::optional<KeyPress> key) {
  if (!key) return std::nullopt;
  return DecodedKey{.key = *key};
}

// A character typed alone: ASCII with its US-layout scan code, anything
// else its code page 437 code with scan code 0, as typed with Alt and the
// keypad; a character outside code page 437 is no key.
std::optional<DecodedInput> typedCharacter(char16_t character) {
  if (character >= 0x20 && character < 0x7F) {
    return keyInput(pcKeyOfCharacter(static_cast<std::uint8_t>(character), Modifiers{}));
  }
  if (character < 0x80) return std::nullopt;
  std::optional<std::uint8_t> code = unicodeToCp437(static_cast<char32_t>(character));
  if (!code) return std::nullopt;
  return DecodedKey{.key = KeyPress{*code, 0}};
}

Modifiers modifiersOf(std::uint32_t state) {
  return Modifiers{.shift = (state & kShift) != 0,
                   .alt = (state & (kLeftAlt | kRightAlt)) != 0,
                   .ctrl = (state & (kLeftCtrl | kRightCtrl)) != 0};
}

// A key that types characters, with Ctrl or Alt: the letter or digit of the
// key itself, since Ctrl makes a control code of the character.
std::optional<DecodedInput> modifiedCharacter(const ConsoleKeyEvent& event, Modifiers modifiers) {
  const bool printable = event.character >= 0x20 && event.character < 0x7F;
  std::uint8_t character = 0;
  if (isLetterKey(event.virtualKey)) {
    character = static_cast<std::uint8_t>(event.virtualKey - 'A' + 'a');
  } else if (isDigitKey(event.virtualKey) && modifiers.alt) {
    character = static_cast<std::uint8_t>(event.virtualKey);
  } else if (printable) {
    character = static_cast<std::uint8_t>(event.character);
  } else if (event.character != 0 && event.character < 0x20 && modifiers.ctrl) {
    return DecodedKey{.key = pcKeyOfControlByte(static_cast<std::uint8_t>(event.character))};
  } else {
    return std::nullopt;
  }
  return keyInput(pcKeyOfCharacter(
      character, Modifiers{.alt = modifiers.alt, .ctrl = modifiers.ctrl && !modifiers.alt}));
}

}  // namespace

std::optional<DecodedInput> decodeConsoleKey(const ConsoleKeyEvent& event) {
  // A character made with Alt and the keypad arrives with Alt's release.
  if (!event.keyDown) {
    if (event.virtualKey == vk::kMenu && event.character != 0) {
      return typedCharacter(event.character);
    }
    return std::nullopt;
  }
  Modifiers modifiers = modifiersOf(event.controlKeyState);
  if (std::optional<int> code = hostKeyCodeOf(event.virtualKey)) {
    if (event.virtualKey == vk::kCancel) modifiers.ctrl = true;
    return kittyHostInput(*code, modifiers);
  }
  if (isModifierOrLock(event.virtualKey)) return std::nullopt;
  // AltGr is Ctrl and Alt to the console; with a character it typed that.
  const bool printable = event.character >= 0x20 && event.character != 0x7F;
  if (modifiers.ctrl && modifiers.alt) {
    if (printable) return typedCharacter(event.character);
    if (isLetterKey(event.virtualKey)) {
      return ctrlAltLetterInput(static_cast<std::uint8_t>(event.virtualKey));
    }
    return std::nullopt;
  }
  const bool enhanced = (event.controlKeyState & kEnhanced) != 0;
  if (std::optional<TerminalKey> named = namedKeyOf(event.virtualKey, enhanced)) {
    return keyInput(pcKeyOf(*named, modifiers));
  }
  if (modifiers.ctrl || modifiers.alt) return modifiedCharacter(event, modifiers);
  // Shift is in the character already (and Caps Lock with it).
  return typedCharacter(event.character);
}

}  // namespace keldrane
