#pragma once

#include "console/console.h"

namespace keldrane {

// The program's one long-lived loop: wipe, menu text, frame, then keys until a
// choice; returns only by ending the program.
[[noreturn]] void MainMenu(Console& console);

// The border of "#" on rows 1 and 23 and columns 1 and 80.
void drawFrame(Console& console);

// Fills the screen with "*" from the outside in, empties it the same way, then clears.
void wipeScreen(Console& console);

}  // namespace keldrane
