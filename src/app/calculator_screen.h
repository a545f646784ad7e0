#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "app/frame.h"
#include "console/console.h"
#include "runtime/extended.h"
#include "runtime/text.h"

namespace keldrane {

// Whether a print leaves the cursor after the text (printText, printNumber) or
// ends the line (printLine, printNumberLine).
enum class LineEnding { continues, ends };

// One prompted input: the row its prompt starts on (at column 10) and the
// screen value the accepted number goes to.
template <typename Values>
struct ScreenInput {
  int row;
  Text prompt;
  Single Values::*value;
};

// A result row: the label at column 10, the number, then an optional unit
// printed with printLine.
struct ResultLine {
  int row;
  Text label;
  LineEnding numberEnding;
  std::optional<Text> unit = std::nullopt;
};

// The text at row 23, column 20 that asks for a key before the menu returns.
struct ContinuePrompt {
  Text text;
  LineEnding ending;
};

// What a calculation screen with numeric inputs consists of besides its formula:
// the inputs in the order they are asked for and tested, the result row and the
// continue prompt.
template <typename Values, std::size_t InputCount>
struct CalculatorLayout {
  std::array<ScreenInput<Values>, InputCount> inputs;
  ResultLine result;
  ContinuePrompt continuePrompt;
};

// Reads keys without waiting until one comes, and discards it. Between empty
// polls it blocks on the keyboard, so the wait costs no CPU.
void waitForAnyKey(Console& console);

// Clears the screen and draws the frame: the start of every input attempt.
void beginInputAttempt(Console& console);

// Moves to (row, 10) and asks for one number with the prompt.
Single askForSingle(Console& console, int row, const Text& prompt);

// The test every numeric input must pass: greater than 0.
bool isPositive(Single value);

// Shows the label at (row, 10) and the value as the result line gives.
void showResult(Console& console, const ResultLine& line, Single value);

// Shows the continue prompt at (23, 20) and waits for any key.
void finishScreen(Console& console, const ContinuePrompt& prompt);

// The shared screen pattern: wipe once; input attempts on a framed screen until
// every input, tested in order, is greater than 0; the computation (which may
// overwrite its inputs); the result row; the continue prompt; one key.
template <typename Values, std::size_t InputCount, typename Computation>
void CalculatorScreen(Console& console, const CalculatorLayout<Values, InputCount>& layout,
                      Computation compute) {
  wipeScreen(console);
  Values values{};
  const auto inputAccepted = [&values](const ScreenInput<Values>& input) {
    return isPositive(values.*input.value);
  };
  do {
    beginInputAttempt(console);
    for (const ScreenInput<Values>& input : layout.inputs) {
      values.*input.value = askForSingle(console, input.row, input.prompt);
    }
  } while (!std::all_of(layout.inputs.begin(), layout.inputs.end(), inputAccepted));
  const Single result = compute(values);
  showResult(console, layout.result, result);
  finishScreen(console, layout.continuePrompt);
}

}  // namespace keldrane
