#include "keys/sequence_keys.h"

#include "charset/control_codes.h"
#include "charset/cp437.h"
#include "keys/host_keys.h"
#include "keys/key_tables.h"

namespace keldrane {
namespace {

constexpr int kModifyOtherKeys = 27;  // xterm: CSI 27;m;code ~

std::optional<DecodedInput> namedInput(std::optional<NamedKey> named, Modifiers modifiers);
std::optional<DecodedInput> codedKeyInput(int code, Modifiers modifiers);
std::optional<DecodedInput> kittyKeyInput(const ControlSequence& sequence, Modifiers extra);
std::optional<DecodedInput> numberedKeyInput(const ControlSequence& sequence, Modifiers extra);
std::optional<DecodedInput> letterKeyInput(const ControlSequence& sequence, Modifiers extra);
Modifiers modifiersAt(const ControlSequence& sequence, int index);

}  // namespace

DecodedInput keyInput(KeyPress key) {
  return DecodedKey{.key = key};
}

std::optional<DecodedInput> keyInput(std::optional<KeyPress> key) {
  if (!key) return std::nullopt;
  return keyInput(*key);
}

std::optional<DecodedInput> namedInput(TerminalKey key, Modifiers modifiers) {
  return keyInput(pcKeyOf(key, modifiers));
}

namespace {

std::optional<DecodedInput> namedInput(std::optional<NamedKey> named, Modifiers modifiers) {
  if (!named) return std::nullopt;
  return namedInput(named->key, combine(named->implied, modifiers));
}

}  // namespace

// A printable ASCII character with modifiers.
std::optional<DecodedInput> characterInput(std::uint8_t character, Modifiers modifiers) {
  if (modifiers.ctrl && modifiers.alt) return ctrlAltLetterInput(character);
  return keyInput(pcKeyOfCharacter(character, modifiers));
}

// Alt (Esc first, or the 8-bit meta bit) with a control byte.
std::optional<DecodedInput> altControlInput(std::uint8_t byte, std::uint8_t eraseByte) {
  constexpr Modifiers kAlt{.alt = true};
  if (byte == kDelete || byte == eraseByte) return namedInput(TerminalKey::backspace, kAlt);
  switch (byte) {
    case kTab:
      return namedInput(TerminalKey::tab, kAlt);
    case kCarriageReturn:
      return namedInput(TerminalKey::enter, kAlt);
    case kEscape:
      return namedInput(TerminalKey::escape, kAlt);
    default:
      break;
  }
  if (byte >= 1 && byte <= 26) return ctrlAltLetterInput(static_cast<std::uint8_t>('a' + byte - 1));
  return std::nullopt;
}

namespace {

// A key that the kitty protocol (CSI code;m u) or xterm's modifyOtherKeys
// (CSI 27;m;code ~) reports by its Unicode code.
std::optional<DecodedInput> codedKeyInput(int code, Modifiers modifiers) {
  if (auto host = kittyHostInput(code, modifiers)) return host;
  if (auto key = keyOfKittyCode(code)) return namedInput(*key, modifiers);
  if (code >= kSpace && code < kDelete)
    return characterInput(static_cast<std::uint8_t>(code), modifiers);
  if (code >= 0xA0 && !modifiers.ctrl && !modifiers.alt) {
    if (auto character = unicodeToCp437(static_cast<char32_t>(code))) {
      return keyInput(KeyPress{*character, 0});
    }
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The modifiers of the parameter at index, as xterm and kitty encode them.
Modifiers modifiersAt(const ControlSequence& sequence, int index) {
  return modifiersOfParameter(sequence.parameter(index, 0, 1));
}

}  // namespace

namespace {

// CSI code[:alternates];m[:event] u from the kitty keyboard protocol.
std::optional<DecodedInput> kittyKeyInput(const ControlSequence& sequence, Modifiers extra) {
  constexpr int kRelease = 3;
  if (sequence.parameter(1, 1, 1) == kRelease) return std::nullopt;
  return codedKeyInput(sequence.parameter(0, 0, -1), combine(modifiersAt(sequence, 1), extra));
}

}  // namespace

namespace {

// CSI n;m ~ and rxvt's CSI n ^ (Ctrl), n $ (Shift), n @ (Ctrl+Shift).
std::optional<DecodedInput> numberedKeyInput(const ControlSequence& sequence, Modifiers extra) {
  int number = sequence.parameter(0, 0, -1);
  if (sequence.final == '~' && number == kModifyOtherKeys) {
    return codedKeyInput(sequence.parameter(2, 0, -1), combine(modifiersAt(sequence, 1), extra));
  }
  Modifiers modifiers = extra;
  switch (sequence.final) {
    case '~':
      modifiers = combine(modifiers, modifiersAt(sequence, 1));
      break;
    case '^':
      modifiers.ctrl = true;
      break;
    case '$':
      modifiers.shift = true;
      break;
    default:
      modifiers.ctrl = modifiers.shift = true;
      break;
  }
  return namedInput(keyOfCsiNumber(number), modifiers);
}

}  // namespace

namespace {

// CSI X and CSI 1;m X. Any other first parameter is no key (a stray report).
std::optional<DecodedInput> letterKeyInput(const ControlSequence& sequence, Modifiers extra) {
  if (sequence.count > 2 || sequence.parameter(0, 0, 1) != 1) return std::nullopt;
  return namedInput(keyOfCsiFinal(sequence.final), combine(modifiersAt(sequence, 1), extra));
}

}  // namespace

std::optional<DecodedInput> controlSequenceInput(const ControlSequence& sequence, Modifiers extra) {
  if (sequence.malformed) return std::nullopt;
  if (sequence.prefix == '[') return namedInput(keyOfLinuxConsoleFinal(sequence.final), extra);
  if (sequence.prefix == '?' && sequence.final == 'u' && sequence.intermediate == 0) {
    return KittyFlags{.flags = sequence.parameter(0, 0, 0)};
  }
  if (sequence.prefix != 0 || sequence.intermediate != 0) return std::nullopt;
  switch (sequence.final) {
    case 'u':
      return kittyKeyInput(sequence, extra);
    case '~':
    case '^':
    case '$':
    case '@':
      return numberedKeyInput(sequence, extra);
    default:
      return letterKeyInput(sequence, extra);
  }
}

// SS3 X, and the SS3 m X of older xterms with a modifier.
std::optional<DecodedInput> ss3Input(const ControlSequence& sequence, Modifiers extra) {
  if (sequence.malformed || sequence.count > 2) return std::nullopt;
  Modifiers modifiers =
      sequence.count == 0 ? extra : combine(modifiersAt(sequence, sequence.count - 1), extra);
  return namedInput(keyOfSs3Final(sequence.final), modifiers);
}

}  // namespace keldrane
