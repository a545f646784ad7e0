#pragma once

#include "runtime/binary_formats.h"
#include "screen/text_screen.h"

namespace keldrane {

// printText of the number's text followed by one blank; the line continues.
void printNumber(TextScreen& screen, Single value);

// printLine of the number's text followed by one blank.
void printNumberLine(TextScreen& screen, Single value);

}  // namespace keldrane
