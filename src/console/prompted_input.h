#pragma once

#include "console/console.h"
#include "console/text.h"
#include "runtime/extended.h"

namespace keldrane {

// The prompt, "?" and a blank at the cursor, one edited line, then the value;
// a refused entry gets "Redo from start" and is asked for again.
Single promptForSingle(Console& console, const Text& prompt);
Text promptForText(Console& console, const Text& prompt);

// The line editor: returns the finished line (at most 255 characters).
Text editLine(Console& console);

}  // namespace keldrane
