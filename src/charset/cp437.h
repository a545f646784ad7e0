#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldrane {

// The Unicode character of a code page 437 glyph, the graphic glyphs of codes
// below 32 and of 127 included.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 code of a Unicode character, if the code page has it.
// Printable ASCII maps to itself; control characters have no code here.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// Appends the UTF-8 encoding of a character.
void appendUtf8(std::string& out, char32_t character);

// The codes as UTF-8, each code its code page 437 glyph, controls included.
std::string cp437ToUtf8(std::string_view codes);

}  // namespace keldrane
