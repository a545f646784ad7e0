#pragma once

#include <array>
#include <cstddef>

#include "runtime/extended.h"
#include "runtime/text.h"
#include "screen/text_screen.h"

namespace keldrane {

// The display text of a Single: a sign position (blank or "-") and at most
// seven significant digits in fixed or exponent form; at most 13 characters,
// no trailing blank.
Text formatNumber(Single value);

// Room for the longest display text, "-1.234568E+07", and a trailing blank.
using NumberTextBuffer = std::array<char, 14>;

// formatNumber without allocation: writes the text to the start of buffer and
// returns its length (at most 13).
std::size_t formatNumberInto(Single value, NumberTextBuffer& buffer);

// printText of the number's text followed by one blank; the line continues.
void printNumber(TextScreen& screen, Single value);

// printLine of the number's text followed by one blank.
void printNumberLine(TextScreen& screen, Single value);

}  // namespace keldrane
