#include "windows/console_cells.h"

#include "charset/cp437.h"

namespace keldrane {
namespace {

constexpr std::uint8_t kBlink = 0x80;
// The underline of the PC's normal cursor, and the lower half block of its
// insert cursor.
constexpr std::uint32_t kUnderlineSize = 25;
constexpr std::uint32_t kHalfBlockSize = 50;

}  // namespace

ConsoleCell consoleCellOf(Cell cell) {
  // Every glyph of code page 437 lies in the Basic Multilingual Plane.
  return ConsoleCell{static_cast<char16_t>(cp437ToUnicode(cell.character)),
                     static_cast<std::uint16_t>(cell.attribute & ~kBlink)};
}

ConsoleCursor consoleCursorOf(CursorShape shape) {
  switch (shape) {
    case CursorShape::hidden:
      return ConsoleCursor{kUnderlineSize, false};
    case CursorShape::normal:
      return ConsoleCursor{kUnderlineSize, true};
    case CursorShape::insert:
      return ConsoleCursor{kHalfBlockSize, true};
  }
  return ConsoleCursor{};
}

}  // namespace keldrane
