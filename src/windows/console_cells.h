#pragma once

#include <cstdint>

#include "screen/text_screen.h"

namespace keldrane {

// A cell as the Windows console holds it: the UTF-16 glyph and the colour
// attributes, whose bits are the PC's (blue, green, red, intensity; then the
// background's three). The console has no blink, so the blink bit is left
// out: a blinking character shows steady rather than on a bright background.
struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

ConsoleCell consoleCellOf(Cell cell);

// The console's cursor size (the percentage of the cell it fills from the
// bottom) for a shape, and whether it shows at all.
struct ConsoleCursor {
  std::uint32_t size = 25;
  bool visible = true;
  friend bool operator==(const ConsoleCursor&, const ConsoleCursor&) = default;
};

ConsoleCursor consoleCursorOf(CursorShape shape);

}  // namespace keldrane
