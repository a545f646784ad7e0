#pragma once

// Code that runs the menu may wipe the screen too: the frame's header comes along.
#include "app/frame.h"
#include "console/console.h"

namespace keldrane {

// The program's one long-lived loop: wipe, menu text, frame, then keys until a
// choice; returns only by ending the program.
[[noreturn]] void MainMenu(Console& console);

}  // namespace keldrane
