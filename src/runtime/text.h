#pragma once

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

}  // namespace keldrane
