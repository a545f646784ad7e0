/*
 * Checks the exact bytes a painter sends to a terminal when the text screen changes. Each table
 * row gives a terminal size, a list of steps and the expected bytes. The steps act on one screen
 * and one painter, and a paint follows each of them. The recording sink is emptied before each
 * step, so only the last paint is compared; the earlier ones establish what the painter knows to
 * be on the terminal.
 */
#include "screen/terminal_painter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace keldrane {
namespace {

// Keeps every write apart, so that a case sees how many there were.
class RecordingSink final : public ByteSink {
 public:
  void write(const std::string& bytes) override { writes.push_back(bytes); }
  std::vector<std::string> writes;
};

using Step = std::function<void(TextScreen&, TerminalPainter&)>;

struct PaintCase {
  const char* name;
  int rows = TextScreen::kHeight;  // the terminal's size
  int columns = TextScreen::kWidth;
  // Each step is painted; the bytes of the last paint are compared.
  std::vector<Step> steps;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PaintCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PaintCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kBlankRow(TextScreen::kWidth, ' ');

// The separator goes between rows and not after the last one: 25 rows joined by "\r\n" hold 24
// separators, 2000 + 48 bytes.
std::string rowsJoinedBy(const std::string& separator) {
  std::string out = kBlankRow;
  for (int row = 2; row <= TextScreen::kHeight; ++row) out += separator + kBlankRow;
  return out;
}

// The state after the first full paint of a blank screen: everything known.
void blank(TextScreen&, TerminalPainter&) {}

// Captures by value, because the step runs long after the arguments are gone. It uses writeText,
// which does not move a text that would not fit: "XY" at column 80 puts X there and Y on the next
// row.
Step at(int row, int column, const std::string& text) {
  return [=](TextScreen& screen, TerminalPainter&) {
    screen.moveCursor(row, column);
    screen.writeText(text);
  };
}

// Joins two steps into one, so that a single paint has to cover both changes.
Step both(Step first, Step second) {
  return [=](TextScreen& screen, TerminalPainter& painter) {
    first(screen, painter);
    second(screen, painter);
  };
}

Step shape(CursorShape shape) {
  return [=](TextScreen& screen, TerminalPainter&) { screen.setCursorShape(shape); };
}

// The colour has to be set before the inner step runs, since it applies to cells written
// afterwards.
Step colour(int foreground, Step then) {
  return [=](TextScreen& screen, TerminalPainter& painter) {
    screen.setForeground(foreground);
    then(screen, painter);
  };
}

// Rings before the cells change, yet the expected bytes carry the bell after the cells.
Step bellThen(Step then) {
  return [=](TextScreen& screen, TerminalPainter& painter) {
    painter.ringBell();
    then(screen, painter);
  };
}

class PainterCases : public testing::TestWithParam<PaintCase> {};

TEST_P(PainterCases, SendTheChangeInOneWrite) {
  const PaintCase& c = GetParam();
  TextScreen screen;
  RecordingSink sink;
  TerminalPainter painter(sink);
  // The size comes before the first paint because it decides the form of the output: rows that run
  // on by wrapping, rows joined by CR LF, or the notice.
  painter.setVisibleSize(c.rows, c.columns);
  for (const Step& step : c.steps) {
    sink.writes.clear();
    step(screen, painter);
    painter.paint(screen);
  }
  // An empty expectation means that the sink was not called at all; a write of zero bytes would
  // fail.
  if (c.expected.empty()) {
    EXPECT_TRUE(sink.writes.empty());
  } else {
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes.front(), c.expected);
  }
}

// Colours are given as screen numbers and expected as ANSI codes. 15 is bright white, 90 + 7 = 97.
// 20 is 16 + 4: the 16 becomes blink (5), and PC colour 4 is red, which ANSI numbers 1, hence 31.
// The glyph case passes a length of 3 because its text ends in a zero byte. The names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Painter, PainterCases,
    testing::Values(
        PaintCase{
            "FullRedrawWrapsOn80x25",
            25,
            80,
            {blank},
            "\x1b[?2026h\x1b[?7h\x1b[H\x1b[0;37;40m" + rowsJoinedBy("") + "\x1b[?25l\x1b[?2026l"},
        PaintCase{"FullRedrawOn80x24LeavesOutRow25",
                  24,
                  80,
                  {blank},
                  "\x1b[?2026h\x1b[?7h\x1b[H\x1b[0;37;40m" + rowsJoinedBy("").substr(0, 24 * 80) +
                      "\x1b[?25l\x1b[?2026l"},
        PaintCase{"FullRedrawClearsAWiderTerminalUsingCrLf",
                  30,
                  100,
                  {blank},
                  "\x1b[?2026h\x1b[H\x1b[0m\x1b[2J\x1b[0;37;40m" + rowsJoinedBy("\r\n") +
                      "\x1b[?25l\x1b[?2026l"},
        PaintCase{"NothingChangedWritesNothing", 25, 80, {blank, blank}, ""},
        PaintCase{"OneGlyphIsOneMoveAndTheGlyph", 25, 80, {blank, at(5, 10, "A")}, "\x1b[5;10HA"},
        PaintCase{"NeighboursShareTheMove", 25, 80, {blank, at(5, 10, "AB")}, "\x1b[5;10HAB"},
        PaintCase{"AGapNeedsAMoveOfItsOwn",
                  25,
                  80,
                  {blank, both(at(5, 10, "A"), at(5, 12, "C"))},
                  "\x1b[5;10HA\x1b[5;12HC"},
        PaintCase{"GlyphsAreUtf8",
                  25,
                  80,
                  {blank, at(1, 1, std::string("\x01\xdb\x00", 3))},
                  "\x1b[1;1H\xe2\x98\xba\xe2\x96\x88 "},
        PaintCase{"BrightColourIsNinety",
                  25,
                  80,
                  {blank, colour(15, at(2, 3, "x"))},
                  "\x1b[2;3H\x1b[0;97;40mx"},
        PaintCase{"BlinkIsFiveAndPcRedIsAnsiRed",
                  25,
                  80,
                  {blank, colour(20, at(2, 3, "x"))},
                  "\x1b[2;3H\x1b[0;5;31;40mx"},
        PaintCase{"80ColumnsWrapToTheNextRow", 25, 80, {blank, at(5, 80, "XY")}, "\x1b[5;80HXY"},
        PaintCase{
            "WiderTerminalsGoOnWithCrLf", 25, 100, {blank, at(5, 80, "XY")}, "\x1b[5;80HX\r\nY"},
        PaintCase{"CursorShownInItsShape",
                  25,
                  80,
                  {blank, shape(CursorShape::normal)},
                  "\x1b[1;1H\x1b[4 q\x1b[?25h"},
        PaintCase{"InsertShapeIsABlock",
                  25,
                  80,
                  {blank, shape(CursorShape::normal), shape(CursorShape::insert)},
                  "\x1b[2 q"},
        PaintCase{"ShapeIsNotSentAgainAfterHiding",
                  25,
                  80,
                  {blank, shape(CursorShape::normal), shape(CursorShape::hidden),
                   shape(CursorShape::normal)},
                  "\x1b[?25h"},
        PaintCase{"HidingSendsOnlyTheHide",
                  25,
                  80,
                  {blank, shape(CursorShape::normal), shape(CursorShape::hidden)},
                  "\x1b[?25l"},
        PaintCase{
            "TheBellRidesWithTheCells", 25, 80, {blank, bellThen(at(5, 10, "A"))}, "\x1b[5;10HA\a"},
        PaintCase{"ABellAloneIsOneByte", 25, 80, {blank, bellThen(blank)}, "\a"},
        PaintCase{"TheBellsOfOnePaintSoundOnce",
                  25,
                  80,
                  {blank, bellThen(bellThen(bellThen(at(5, 10, "A"))))},
                  "\x1b[5;10HA\a"},
        PaintCase{"ATooSmallTerminalGetsANotice",
                  20,
                  60,
                  {blank},
                  "\x1b[0m\x1b[H\x1b[2JPlease make this window at least 80 x 24 characters."
                  "\x1b[?25l"}),
    [](const testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldrane
