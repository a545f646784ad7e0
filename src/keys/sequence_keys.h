#pragma once

#include <cstdint>
#include <optional>

#include "keys/key_decoder.h"
#include "keys/key_press.h"
#include "keys/key_sequence.h"
#include "keys/key_tables.h"

namespace keldrane {

// What the decoder's pieces mean as PC keys: a key press, a named terminal
// key with its modifiers, a typed character, Alt with a control byte, and the
// keys that CSI and SS3 sequences report. Nothing here reads bytes.

DecodedInput keyInput(KeyPress key);
std::optional<DecodedInput> keyInput(std::optional<KeyPress> key);
std::optional<DecodedInput> namedInput(TerminalKey key, Modifiers modifiers);
// A printable ASCII character with modifiers.
std::optional<DecodedInput> characterInput(std::uint8_t character, Modifiers modifiers);
// Alt (Esc first, or the 8-bit meta bit) with a control byte.
std::optional<DecodedInput> altControlInput(std::uint8_t byte, std::uint8_t eraseByte);
// The key, or the kitty flags reply, of a complete CSI sequence; nothing for a
// sequence that is no key.
std::optional<DecodedInput> controlSequenceInput(const ControlSequence& sequence, Modifiers extra);
// SS3 X, and the SS3 m X of older xterms with a modifier.
std::optional<DecodedInput> ss3Input(const ControlSequence& sequence, Modifiers extra);

}  // namespace keldrane
