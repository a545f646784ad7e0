/*
 * Checks the conversions between code page 437 codes, Unicode characters and UTF-8. Single codes
 * are looked up in both directions, then one character at a time is encoded, and finally whole
 * strings of codes are converted, where control codes must come out as glyphs. Expected pairs sit
 * in constant tables and the tests share no mutable state, so their order does not matter.
 */
#include "charset/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace keldrane {
namespace {

TEST(Cp437Test, PrintableAsciiIsItsOwnGlyphBothWays) {
  // Stops at 0x7E because code 0x7F shows as U+2302, not as its own ASCII value.
  for (int code = 0x20; code <= 0x7E; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(cp437ToUnicode(c), static_cast<char32_t>(code)) << code;
    EXPECT_EQ(unicodeToCp437(static_cast<char32_t>(code)), std::optional<std::uint8_t>(c)) << code;
  }
}

struct GlyphCase {
  std::uint8_t code;
  char32_t glyph;
};

// The frame and wipe characters, the graphic glyphs of low codes, and letters.
const GlyphCase kGlyphCases[] = {
    {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
    {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'},
    {0x9B, U'\u00A2'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xF8, U'\u00B0'}, {0xFB, U'\u221A'},
    {0xFF, U'\u00A0'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'},
    {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'},
    {0xC4, U'\u2500'}, {0xC5, U'\u253C'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
    {0xCE, U'\u256C'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'},
    {0xDD, U'\u258C'}, {0xDE, U'\u2590'}, {0xDF, U'\u2580'},
};

TEST(Cp437Test, KnownCodesShowTheirGlyphs) {
  for (const GlyphCase& c : kGlyphCases) {
    // The code is widened to int so that a failure prints a number; a std::uint8_t would be
    // streamed as a raw character.
    EXPECT_EQ(cp437ToUnicode(c.code), c.glyph) << int{c.code};
  }
}

TEST(Cp437Test, CodesB0ToDFAreBoxAndBlockGlyphs) {
  for (int code = 0xB0; code <= 0xDF; ++code) {
    char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(code));
    // U+2500 to U+259F spans two adjacent Unicode blocks, Box Drawing and Block Elements.
    EXPECT_GE(glyph, U'\u2500') << code;
    EXPECT_LE(glyph, U'\u259F') << code;
  }
}

TEST(Cp437Test, TheUpperHalfHas128DistinctGlyphsThatMapBack) {
  std::set<char32_t> glyphs;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
  // end.
  for (int code = 128; code <= 255; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    glyphs.insert(cp437ToUnicode(c));
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(c)), std::optional<std::uint8_t>(c)) << code;
  }
  EXPECT_EQ(glyphs.size(), 128u);
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoCode) {
  EXPECT_EQ(unicodeToCp437(U'\u00E9'), std::optional<std::uint8_t>(130));
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(unicodeToCp437(U'\u00C0'), std::nullopt);  // A grave
  EXPECT_EQ(unicodeToCp437(U'\n'), std::nullopt);
  // The reverse lookup takes glyphs, not controls: U+2302 belongs to code 0x7F, while U+007F
  // itself has no code.
  EXPECT_EQ(unicodeToCp437(U'\x7F'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\U0001F600'), std::nullopt);
}

struct Utf8Case {
  char32_t character;
  const char* bytes;
};

// Includes both sides of the length limits: U+007F takes one byte and U+0080 two, U+07FF two and
// U+0800 three.
const Utf8Case kUtf8Cases[] = {
    {U'A', "A"},
    {U'\x7F', "\x7F"},
    {U'\u0080', "\xC2\x80"},
    {U'\u00E9', "\xC3\xA9"},
    {U'\u07FF', "\xDF\xBF"},
    {U'\u0800', "\xE0\xA0\x80"},
    {U'\u2591', "\xE2\x96\x91"},
    {U'\u2302', "\xE2\x8C\x82"},
    {U'\uFFFD', "\xEF\xBF\xBD"},
    {U'\U0001F600', "\xF0\x9F\x98\x80"},
};

TEST(Utf8Test, AppendsTheEncoding) {
  for (const Utf8Case& c : kUtf8Cases) {
    // Starts non-empty so that an encoder which overwrites the string instead of appending fails.
    std::string out = "x";
    appendUtf8(out, c.character);
    EXPECT_EQ(out, std::string("x") + c.bytes) << static_cast<unsigned>(c.character);
  }
}

// A line as the console shows it: controls as their glyphs (no byte of the
// text reaches a terminal as a control), code page bytes as their characters.
TEST(Utf8Test, ALineOfCodesBecomesItsGlyphs) {
  // Explicit lengths keep embedded zero bytes, at which a plain literal would be cut off. Code 0
  // comes out as a blank.
  const struct {
    std::string codes;
    std::string utf8;
  } kLines[] = {
      {"", ""},
      {"NO87 set", "NO87 set"},
      {std::string("\x1b[2J\x07", 5), "\xE2\x86\x90[2J\xE2\x80\xA2"},
      {std::string("\0\x7F\xE0\xF0\xFF", 5), " \xE2\x8C\x82\xCE\xB1\xE2\x89\xA1\xC2\xA0"},
  };
  for (const auto& line : kLines) EXPECT_EQ(cp437ToUtf8(line.codes), line.utf8) << line.codes;
}

}  // namespace
}  // namespace keldrane
