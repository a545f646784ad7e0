#pragma once

#include <string>

#include "screen/text_screen.h"

namespace keldrane {

// What the console shows once the program hands it back, the same on every
// host: the cursor where the program left it, on the 80 x 25 screen, in the
// user's own shape; a screen the program left blank is cleared again in the
// console's own colours, so that a light terminal is not left in black.
struct HandBack {
  CursorPosition cursor{1, 1};
  bool screenBlank = false;
  friend bool operator==(const HandBack&, const HandBack&) = default;
};

HandBack handBackOf(const TextScreen& screen);

// The hand-back as terminal bytes, for whatever a host sends between ending
// the modes and showing the cursor: the clear of a blank screen, the move.
std::string handBackPlacement(const HandBack& shown);

}  // namespace keldrane
