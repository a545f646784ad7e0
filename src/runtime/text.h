#pragma once

#include <source_location>
#include <string>

namespace keldrane {

// A sequence of 8-bit character codes, shown with the glyphs of code page 437.
// Read the codes as unsigned: static_cast<unsigned char>(text[i]).
using Text = std::string;

// What one keyboard poll yields: empty, one character, or 0 and a scan code.
using KeyText = Text;

// The blanks that reading a typed entry passes over: space, tab and line feed.
constexpr bool isBlank(unsigned char code) {
  return code == ' ' || code == '\t' || code == '\n';
}

// Negative, 0 or positive as a is less than, equal to or greater than b: byte by
// byte as unsigned codes, then the shorter first; no case folding.
int compareText(const Text& a, const Text& b);

// The first character of the text `count` times; an empty text or a negative
// count is the run-time error "Illegal function call".
Text repeatChar(int count, const Text& text,
                std::source_location where = std::source_location::current());

}  // namespace keldrane
