/*
 * Supplies the steps that the CalculatorScreen template runs in order: frame a fresh screen, ask
 * for numbers, test them, then print the result and wait for a key. Nothing is kept here between
 * calls; the steps share only the Console's screen and keyboard. Each print lands where the
 * moveCursor before it put the cursor.
 */
#include "app/calculator_screen.h"

#include "app/frame.h"
#include "input/prompted_input.h"
#include "runtime/arithmetic.h"
#include "screen/number_printing.h"

namespace keldrane {
namespace {

constexpr int kPromptColumn = 10;
// drawFrame's bottom border is also on row 23, so the prompt overwrites its "#" characters from
// column 20.
constexpr int kContinueRow = 23;
constexpr int kContinueColumn = 20;

void printWithEnding(TextScreen& screen, const Text& text, LineEnding ending) {
  if (ending == LineEnding::ends) {
    screen.printLine(text);
  } else {
    screen.printText(text);
  }
}

}  // namespace

void waitForAnyKey(Console& console) {
  Keyboard& keyboard = console.keyboard();
  while (keyboard.pollKey().empty()) keyboard.waitForInput();
}

void beginInputAttempt(Console& console) {
  // Clearing must come first, or it would erase the new frame.
  console.screen().clearScreen();
  drawFrame(console);
}

Single askForSingle(Console& console, int row, const Text& prompt) {
  console.screen().moveCursor(row, kPromptColumn);
  return promptForSingle(console, prompt);
}

bool isPositive(Single value) {
  // Zero compares as 0, not above it, so an input of 0 starts another attempt.
  return compareValues(ext(value), ext(Single{0})) > 0;
}

void showResult(Console& console, const ResultLine& line, Single value) {
  TextScreen& screen = console.screen();
  screen.moveCursor(line.row, kPromptColumn);
  screen.printText(line.label);
  if (line.numberEnding == LineEnding::ends) {
    printNumberLine(screen, value);
  } else {
    printNumber(screen, value);
  }
  // After LineEnding::continues the unit shares the number's row; without a unit, that row is left
  // unended.
  if (line.unit) screen.printLine(*line.unit);
}

void finishScreen(Console& console, const ContinuePrompt& prompt) {
  TextScreen& screen = console.screen();
  screen.moveCursor(kContinueRow, kContinueColumn);
  printWithEnding(screen, prompt.text, prompt.ending);
  waitForAnyKey(console);
}

}  // namespace keldrane
