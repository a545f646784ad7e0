#pragma once

#include <optional>
#include <variant>

#include "input/input_console.h"
#include "runtime/extended.h"
#include "runtime/text.h"

namespace keldrane {

// The kind of the one item a prompt asks for.
enum class ItemKind { single, text };

using InputValue = std::variant<Single, Text>;

// An entry read as an item: the value when accepted; when refused, the number
// of the run-time error that refused it, if one did.
struct ItemReading {
  std::optional<InputValue> value;
  std::optional<int> errorNumber;
};

// Reads the whole line as one item of the kind. Never throws for the number's
// run-time errors: they refuse the entry.
ItemReading readItem(const Text& line, ItemKind kind);

// The prompt, "?" and a blank at the cursor, one edited line, then the value;
// a refused entry gets "Redo from start" on the rows below and is asked for again.
InputValue promptedInput(InputConsole& console, const Text& prompt, ItemKind kind);
Single promptForSingle(InputConsole& console, const Text& prompt);
Text promptForText(InputConsole& console, const Text& prompt);

// The line editor: returns the finished line (at most 255 characters). Ctrl+C
// and Ctrl+Break end the program through stopOnBreak; the end of redirected
// standard input raises "Input past end of file".
Text editLine(InputConsole& console);

}  // namespace keldrane
