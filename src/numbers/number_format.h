#pragma once

#include <array>
#include <cstddef>

#include "runtime/extended.h"
#include "runtime/text.h"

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

}  // namespace keldrane
