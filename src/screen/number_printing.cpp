/*
 * Prints a number and its trailing blank in a single call to the screen.
 */
#include "screen/number_printing.h"

#include "numbers/number_format.h"

namespace keldrane {
namespace {

Text withTrailingBlank(Single value) {
  NumberTextBuffer buffer;
  std::size_t length = formatNumberInto(value, buffer);
  // The buffer must have one element to spare beyond the number's own text.
  buffer[length++] = ' ';
  return Text(buffer.data(), length);
}

}  // namespace

void printNumber(TextScreen& screen, Single value) {
  screen.printText(withTrailingBlank(value));
}

void printNumberLine(TextScreen& screen, Single value) {
  screen.printLine(withTrailingBlank(value));
}

}  // namespace keldrane
