#include "windows/console_cells.h"

#include <gtest/gtest.h>

namespace keldrane {
namespace {

TEST(ConsoleCellsTest, GlyphsAndColoursAreThePcs) {
  struct Case {
    Cell cell;
    ConsoleCell expected;
  };
  const Case cases[] = {
      {Cell{'A', 0x0F}, ConsoleCell{u'A', 0x0F}},        // bright white on black
      {Cell{0xDB, 0x1E}, ConsoleCell{u'\u2588', 0x1E}},  // full block, yellow on blue
      {Cell{0x01, 0x07}, ConsoleCell{u'\u263A', 0x07}},  // a control code shows its glyph
      {Cell{0xE0, 0x70}, ConsoleCell{u'\u03B1', 0x70}},  // alpha, black on light grey
      {Cell{'*', 0x8F}, ConsoleCell{u'*', 0x0F}},        // blink shows steady
  };
  for (const Case& c : cases) {
    EXPECT_EQ(consoleCellOf(c.cell), c.expected) << int(c.cell.character);
  }
}

TEST(ConsoleCellsTest, CursorShapesAreSizes) {
  EXPECT_EQ(consoleCursorOf(CursorShape::hidden).visible, false);
  EXPECT_EQ(consoleCursorOf(CursorShape::normal), (ConsoleCursor{25, true}));
  EXPECT_EQ(consoleCursorOf(CursorShape::insert), (ConsoleCursor{50, true}));
}

}  // namespace
}  // namespace keldrane
