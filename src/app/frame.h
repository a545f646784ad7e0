#pragma once

#include "console/console.h"

namespace keldrane {

// Draws the border of "#" on rows 1 and 23 and columns 1 and 80 over what the
// screen holds, and leaves the cursor at row 24, column 1, hidden.
void drawFrame(Console& console);

// Fills the screen with "*" from the outside in, empties it the same way, then
// clears it, leaving the cursor at the top left; rows 24 and 25 are not written.
void wipeScreen(Console& console);

}  // namespace keldrane
