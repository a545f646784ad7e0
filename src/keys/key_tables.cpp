/*
 * Turns what a terminal names (a final byte, a number, a kitty code, a character or a control
 * byte) into the character and scan code of a PC key. Sequences take two steps: a lookup gives a
 * TerminalKey with its implied modifiers, and pcKeyOf then picks a column of that key's row.
 * Characters skip the first step and get their scan code from a table built out of the US layout.
 * The tables are constant, so the functions share no changing state, and an empty optional means
 * that there is no such key or combination.
 */
#include "keys/key_tables.h"

#include <array>
#include <string_view>

#include "charset/control_codes.h"

namespace keldrane {
namespace {

using Key = TerminalKey;
constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};

// The PC key of a terminal key alone and with each modifier.
struct PcKeyRow {
  // An empty column means that the PC has no such combination; pcKeyOf returns it as it is and
  // does not fall back to another column.
  std::optional<KeyPress> plain, shift, ctrl, alt;
};

// Character 0 is what makes isExtended() true, so the scan code alone identifies the key.
constexpr KeyPress extended(int scanCode) {
  return KeyPress{0, static_cast<std::uint8_t>(scanCode)};
}
constexpr KeyPress typed(char character, int scanCode) {
  return KeyPress{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scanCode)};
}
constexpr auto kNoKey = std::nullopt;

// A function key's codes: plain, Shift, Ctrl and Alt each have their own range.
constexpr PcKeyRow functionKey(int n) {
  // F1 gives 59, 84, 94 and 104, and F10 gives 68, 93, 103 and 113. F11 and F12 do not continue
  // these ranges: F11 gives 133, 135, 137 and 139, one less than F12 in each column.
  if (n <= 10) {
    return {extended(58 + n), extended(83 + n), extended(93 + n), extended(103 + n)};
  }
  return {extended(122 + n), extended(124 + n), extended(126 + n), extended(128 + n)};
}

// A cursor or editing key: Shift leaves it as it is (the gray keys do so).
constexpr PcKeyRow cursorKey(int plain, int ctrl, int alt) {
  return {extended(plain), extended(plain), extended(ctrl), extended(alt)};
}

// A keypad key with Num Lock on: it types its character.
constexpr PcKeyRow keypadKey(char character, int scanCode) {
  // Shift still types the character, while Ctrl and Alt give no key; the operator keys and keypad
  // Enter have codes for these and so spell out their rows.
  return {typed(character, scanCode), typed(character, scanCode), kNoKey, kNoKey};
}

// In the order of TerminalKey.
// clang-format off
constexpr std::array<PcKeyRow, 45> kPcKeys{{
    functionKey(1), functionKey(2), functionKey(3), functionKey(4),
    functionKey(5), functionKey(6), functionKey(7), functionKey(8),
    functionKey(9), functionKey(10), functionKey(11), functionKey(12),
    cursorKey(72, 141, 152),  // up
    cursorKey(80, 145, 154),  // down
    cursorKey(77, 116, 157),  // right
    cursorKey(75, 115, 155),  // left
    cursorKey(71, 119, 151),  // home
    cursorKey(79, 117, 159),  // end
    cursorKey(82, 146, 162),  // insert
    cursorKey(83, 147, 163),  // delete
    cursorKey(73, 132, 153),  // page up
    cursorKey(81, 118, 161),  // page down
    {extended(76), extended(76), extended(143), kNoKey},                             // center
    // enter
    {typed(kCarriageReturn, 28), typed(kCarriageReturn, 28), typed(kLineFeed, 28), extended(28)},
    {typed(kTab, 15), extended(15), extended(148), extended(165)},                   // tab
    {typed(kBackspace, 14), typed(kBackspace, 14), typed(kDelete, 14), extended(14)},  // backspace
    {typed(kEscape, 1), typed(kEscape, 1), typed(kEscape, 1), extended(1)},          // escape
    keypadKey('0', 82), keypadKey('1', 79), keypadKey('2', 80), keypadKey('3', 81),
    keypadKey('4', 75), keypadKey('5', 76), keypadKey('6', 77), keypadKey('7', 71),
    keypadKey('8', 72), keypadKey('9', 73), keypadKey('.', 83),
    {typed('/', 53), typed('/', 53), extended(149), extended(164)},
    {typed('*', 55), typed('*', 55), extended(150), extended(55)},
    {typed('-', 74), typed('-', 74), extended(142), extended(74)},
    {typed('+', 78), typed('+', 78), extended(144), extended(78)},
    // keypad enter
    {typed(kCarriageReturn, 28), typed(kCarriageReturn, 28), typed(kLineFeed, 28), extended(166)},
    keypadKey('=', 13), keypadKey(',', 51),
}};
// clang-format on
static_assert(kPcKeys.size() == static_cast<std::size_t>(Key::keypadSeparator) + 1);

// The US layout, row by row: each character's key number counts on from the
// row's first scan code, unshifted and shifted.
struct LayoutRow {
  // Both strings must have the same length and order, because makeScanCodes() uses one index for
  // the two.
  std::string_view plain, shifted;
  int firstScanCode;
};
constexpr std::array<LayoutRow, 4> kLayout{{
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
}};

// Characters that no row lists keep 0, which the callers read as "no key". In the third row, a and
// A are both at index 0 and get 30; s and S get 31.
constexpr std::array<std::uint8_t, 128> makeScanCodes() {
  std::array<std::uint8_t, 128> codes{};
  for (const LayoutRow& row : kLayout) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      auto code = static_cast<std::uint8_t>(row.firstScanCode + static_cast<int>(i));
      codes[static_cast<std::size_t>(row.plain[i])] = code;
      codes[static_cast<std::size_t>(row.shifted[i])] = code;
    }
  }
  // The space bar is in no layout row, and Shift does not change its character.
  codes[' '] = 57;
  return codes;
}
constexpr std::array<std::uint8_t, 128> kScanCodes = makeScanCodes();

// Alt with a digit-row key has codes of its own; with any other key, the
// key's scan code.
std::optional<KeyPress> altKeyOf(std::uint8_t character) {
  // Alt+1 has scan code 2 and becomes extended 120; Alt+= has 13 and becomes 131. Alt+A is outside
  // the digit row and stays at 30.
  std::uint8_t scanCode = scanCodeOfCharacter(character);
  // Tested before the scan code, since 57 would otherwise make the space bar an extended key; with
  // Alt it still types a space.
  if (character == ' ') return KeyPress{' ', scanCode};
  if (scanCode >= 2 && scanCode <= 13) return extended(scanCode + 118);
  if (scanCode != 0) return extended(scanCode);
  return std::nullopt;
}

// Ctrl gives a control code with the letters and with the keys of the signs
// @ [ \ ] ^ _, whichever of the key's two characters the terminal names.
std::optional<KeyPress> ctrlKeyOf(std::uint8_t character) {
  // The two strings run in parallel: a character found in kSameKeys is replaced by the sign at the
  // same index of kSigns. Thus 2 becomes @, and 6 becomes ^.
  constexpr std::string_view kSigns = "@[\\]^_", kSameKeys = "2{|}6-";
  std::uint8_t scanCode = scanCodeOfCharacter(character);
  if (character == ' ') return KeyPress{' ', scanCode};
  if (std::size_t i = kSameKeys.find(static_cast<char>(character)); i != kSameKeys.npos) {
    character = static_cast<std::uint8_t>(kSigns[i]);
  }
  bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  if (!letter && kSigns.find(static_cast<char>(character)) == kSigns.npos) return std::nullopt;
  // The low five bits are the control code, the same for both cases of a letter: c and C give 3
  // with scan code 46. Ctrl+2 gives character 0 with scan code 3, which makes it an extended key.
  return KeyPress{static_cast<std::uint8_t>(character & 0x1F), scanCode};
}

// Serves both entry types, since each has the members code and named. The first match wins, and a
// code that is not listed gives an empty result.
template <typename Entry, std::size_t N, typename Code>
std::optional<NamedKey> lookUp(const std::array<Entry, N>& table, Code code) {
  for (const Entry& entry : table) {
    if (entry.code == code) return entry.named;
  }
  return std::nullopt;
}

struct FinalEntry {
  char code;
  NamedKey named;
};
struct NumberEntry {
  int code;
  NamedKey named;
};

// clang-format off
constexpr std::array<FinalEntry, 17> kCsiFinals{{
    {'A', {Key::up, kNone}}, {'B', {Key::down, kNone}}, {'C', {Key::right, kNone}},
    {'D', {Key::left, kNone}}, {'H', {Key::home, kNone}}, {'F', {Key::end, kNone}},
    {'E', {Key::center, kNone}}, {'G', {Key::center, kNone}},  // G: the Linux console
    {'P', {Key::f1, kNone}}, {'Q', {Key::f2, kNone}}, {'R', {Key::f3, kNone}},
    {'S', {Key::f4, kNone}}, {'Z', {Key::tab, kShift}},
    // rxvt: Shift with the arrows
    {'a', {Key::up, kShift}}, {'b', {Key::down, kShift}}, {'c', {Key::right, kShift}},
    {'d', {Key::left, kShift}},
}};

// The numbers have gaps, and one that falls in a gap names no key. 27 is absent because
// numberedKeyInput() takes it with ~ as a coded key before it looks here.
constexpr std::array<NumberEntry, 28> kCsiNumbers{{
    {1, {Key::home, kNone}}, {2, {Key::insert, kNone}}, {3, {Key::del, kNone}},
    {4, {Key::end, kNone}}, {5, {Key::pageUp, kNone}}, {6, {Key::pageDown, kNone}},
    {7, {Key::home, kNone}}, {8, {Key::end, kNone}},  // 7 and 8: rxvt
    {11, {Key::f1, kNone}}, {12, {Key::f2, kNone}}, {13, {Key::f3, kNone}},
    {14, {Key::f4, kNone}}, {15, {Key::f5, kNone}}, {17, {Key::f6, kNone}},
    {18, {Key::f7, kNone}}, {19, {Key::f8, kNone}}, {20, {Key::f9, kNone}},
    {21, {Key::f10, kNone}}, {23, {Key::f11, kNone}}, {24, {Key::f12, kNone}},
    // rxvt's Shift+F3 to Shift+F10 (the keys F13 to F20 of a VT220)
    {25, {Key::f3, kShift}}, {26, {Key::f4, kShift}}, {28, {Key::f5, kShift}},
    {29, {Key::f6, kShift}}, {31, {Key::f7, kShift}}, {32, {Key::f8, kShift}},
    {33, {Key::f9, kShift}}, {34, {Key::f10, kShift}},
}};

// Kept apart from the CSI finals because the same letter can differ: a is Ctrl+Up here but
// Shift+Up after CSI.
constexpr std::array<FinalEntry, 33> kSs3Finals{{
    {'A', {Key::up, kNone}}, {'B', {Key::down, kNone}}, {'C', {Key::right, kNone}},
    {'D', {Key::left, kNone}}, {'H', {Key::home, kNone}}, {'F', {Key::end, kNone}},
    {'E', {Key::center, kNone}}, {'P', {Key::f1, kNone}}, {'Q', {Key::f2, kNone}},
    {'R', {Key::f3, kNone}}, {'S', {Key::f4, kNone}},
    // rxvt: Ctrl with the arrows
    {'a', {Key::up, kCtrl}}, {'b', {Key::down, kCtrl}}, {'c', {Key::right, kCtrl}},
    {'d', {Key::left, kCtrl}},
    // the application keypad
    {'M', {Key::keypadEnter, kNone}}, {'X', {Key::keypadEqual, kNone}},
    {'j', {Key::keypadMultiply, kNone}}, {'k', {Key::keypadAdd, kNone}},
    {'l', {Key::keypadSeparator, kNone}}, {'m', {Key::keypadSubtract, kNone}},
    {'n', {Key::keypadDecimal, kNone}}, {'o', {Key::keypadDivide, kNone}},
    {'p', {Key::keypad0, kNone}}, {'q', {Key::keypad1, kNone}}, {'r', {Key::keypad2, kNone}},
    {'s', {Key::keypad3, kNone}}, {'t', {Key::keypad4, kNone}}, {'u', {Key::keypad5, kNone}},
    {'v', {Key::keypad6, kNone}}, {'w', {Key::keypad7, kNone}}, {'x', {Key::keypad8, kNone}},
    {'y', {Key::keypad9, kNone}},
}};

// A to E are function keys here and not cursor keys, so this table may be used only for sequences
// with the prefix [.
constexpr std::array<FinalEntry, 5> kLinuxConsoleFinals{{
    {'A', {Key::f1, kNone}}, {'B', {Key::f2, kNone}}, {'C', {Key::f3, kNone}},
    {'D', {Key::f4, kNone}}, {'E', {Key::f5, kNone}},
}};

// Kitty's codes for Esc, Enter, Tab and Backspace are their legacy bytes; the
// keypad has a block of private-use codes of its own.
constexpr int kKittyKeypadFirst = 57399;
// The order is that of the codes, because keyOfKittyCode() uses the distance from the first code
// as index: 57399 is keypad 0, 57414 is keypad Enter and 57427, the last, is the center key.
constexpr std::array<Key, 29> kKittyKeypad{{
    Key::keypad0, Key::keypad1, Key::keypad2, Key::keypad3, Key::keypad4,
    Key::keypad5, Key::keypad6, Key::keypad7, Key::keypad8, Key::keypad9,
    Key::keypadDecimal, Key::keypadDivide, Key::keypadMultiply, Key::keypadSubtract,
    Key::keypadAdd, Key::keypadEnter, Key::keypadEqual, Key::keypadSeparator,
    Key::left, Key::right, Key::up, Key::down, Key::pageUp, Key::pageDown,
    Key::home, Key::end, Key::insert, Key::del, Key::center,
}};
// clang-format on

}  // namespace

// Modifiers are only added: rxvt's CSI a, which implies Shift, stays shifted when a leading Esc
// adds Alt.
Modifiers combine(Modifiers a, Modifiers b) {
  return Modifiers{a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl};
}

Modifiers modifiersOfParameter(int parameter) {
  // 5 gives bits 4, which is Ctrl, and 1 gives none. Without the test, 0 would become -1, whose
  // bits are all set, and so turn on every modifier.
  int bits = parameter > 0 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & (2 | 32)) != 0, (bits & 4) != 0};
}

std::optional<NamedKey> keyOfCsiFinal(char final) {
  return lookUp(kCsiFinals, final);
}
std::optional<NamedKey> keyOfCsiNumber(int number) {
  return lookUp(kCsiNumbers, number);
}
std::optional<NamedKey> keyOfSs3Final(char final) {
  return lookUp(kSs3Finals, final);
}
std::optional<NamedKey> keyOfLinuxConsoleFinal(char final) {
  return lookUp(kLinuxConsoleFinals, final);
}

std::optional<TerminalKey> keyOfKittyCode(int code) {
  switch (code) {
    case kEscape:
      return Key::escape;
    case kCarriageReturn:
      return Key::enter;
    case kTab:
      return Key::tab;
    case kDelete:
      return Key::backspace;
    default:
      break;
  }
  int index = code - kKittyKeypadFirst;
  // The lower bound also rejects the -1 that callers pass when a sequence has no code.
  if (index >= 0 && index < static_cast<int>(kKittyKeypad.size())) {
    return kKittyKeypad[static_cast<std::size_t>(index)];
  }
  return std::nullopt;
}

std::optional<KeyPress> pcKeyOf(TerminalKey key, Modifiers modifiers) {
  // The key's enum value is the row index, so a key added to TerminalKey needs its row at the same
  // place. The static_assert compares only the number of rows and would not notice two that are
  // swapped.
  const PcKeyRow& row = kPcKeys[static_cast<std::size_t>(key)];
  // Only the strongest modifier counts: Ctrl+Alt+F1 gives the Alt code 104, as Alt+F1 does.
  if (modifiers.alt) return row.alt;
  if (modifiers.ctrl) return row.ctrl;
  if (modifiers.shift) return row.shift;
  return row.plain;
}

std::optional<KeyPress> pcKeyOfCharacter(std::uint8_t character, Modifiers modifiers) {
  if (modifiers.alt) return altKeyOf(character);
  if (modifiers.ctrl) return ctrlKeyOf(character);
  // Shift changes only a to z. A character that arrives already shifted, such as ! or A, passes
  // through and gets its key's scan code.
  if (modifiers.shift && character >= 'a' && character <= 'z') character -= 'a' - 'A';
  return KeyPress{character, scanCodeOfCharacter(character)};
}

std::uint8_t scanCodeOfCharacter(std::uint8_t character) {
  // Characters from 128 up lie beyond the table and have no scan code.
  return character < kScanCodes.size() ? kScanCodes[character] : 0;
}

// The byte must be at most 31, because the results are dereferenced unchecked. Within that range
// '@' + byte runs from @ to _, all of which ctrlKeyOf() accepts; 32 would give the character ` and
// an empty optional.
KeyPress pcKeyOfControlByte(std::uint8_t byte) {
  switch (byte) {
    case kTab:
      return *pcKeyOf(Key::tab, kNone);
    case kCarriageReturn:
      return *pcKeyOf(Key::enter, kNone);
    case kEscape:
      return *pcKeyOf(Key::escape, kNone);
    default:
      // 3 becomes C and gives Ctrl+C with scan code 46. 10 becomes J and gives Ctrl+J with scan
      // code 36, not the 28 of Ctrl+Enter.
      return *ctrlKeyOf(static_cast<std::uint8_t>('@' + byte));
  }
}

}  // namespace keldrane
