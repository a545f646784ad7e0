/*
 * Checks the text screen of 80 columns by 25 rows: where printed text lands, when rows scroll, how
 * the cursor moves and is shown, and what listeners and streams receive. Most cases come from
 * tables, and each round first brings the shared screen back to a known state. Many tests fill the
 * rows with distinct letters, run one operation, and then compare cells, cursor and the recorded
 * copy. Column 81 recurs throughout: it is the cursor's position after a write into column 80,
 * with the wrap still to come.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charset/control_codes.h"
#include "runtime/run_time_error.h"
#include "support/run_time_errors.h"

namespace keldrane {
namespace {

constexpr int kW = TextScreen::kWidth;
constexpr int kH = TextScreen::kHeight;
constexpr std::uint8_t kBlank = 32;

// Records what the screen tells its display and its copy tap: written
// characters and line ends as one log ('\n' for a line end), bells, change
// notices and the tap's flushes as counts.
class RecordingListener : public ScreenListener, public CopyTap {
 public:
  void screenChanged() override { ++changes; }
  void bell() override { ++bells; }
  void characterWritten(std::uint8_t code) override { copy.push_back(static_cast<char>(code)); }
  void lineEnded() override { copy.push_back('\n'); }
  void flush() override { ++flushes; }

  int changes = 0;
  int bells = 0;
  int flushes = 0;
  std::string copy;
};

// A redirected standard output that keeps every byte.
class CapturingStream : public TextStream {
 public:
  void put(std::uint8_t code) override { bytes.push_back(static_cast<char>(code)); }
  void flush() override {}
  std::string bytes;
};

// A text of distinct letters, so that a misplaced character shows.
Text letters(int length) {
  Text text;
  // The letters repeat after 26, and 80 is no multiple of 26, so neighbouring rows of a long text
  // differ: index 0 is 'a' and index 80 is 'c'.
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

// The characters from (row, column) onward, continuing at column 1 of the next row.
Text readFrom(const TextScreen& screen, int row, int column, int length) {
  Text text;
  for (int i = 0; i < length; ++i) {
    text.push_back(static_cast<char>(screen.cell(row, column).character));
    // Six characters from (7, 78) are read from columns 78 to 80 and then from (8, 1) to (8, 3).
    // Nothing stops the walk after row 25, so the caller must keep the length within the screen.
    if (++column > kW) {
      column = 1;
      ++row;
    }
  }
  return text;
}

// A snapshot in row order, characters and attributes both, for comparing the screen before and
// after a call.
std::vector<Cell> allCells(const TextScreen& screen) {
  std::vector<Cell> cells;
  for (int row = 1; row <= kH; ++row) {
    for (int column = 1; column <= kW; ++column) cells.push_back(screen.cell(row, column));
  }
  return cells;
}

bool rowIsBlank(const TextScreen& screen, int row, std::uint8_t attribute) {
  for (int column = 1; column <= kW; ++column) {
    // The attribute counts too: a blank in another colour makes the row fail.
    if (!(screen.cell(row, column) == Cell{kBlank, attribute})) return false;
  }
  return true;
}

// Row r holds the letter 'A' + r - 1 in every column, row 25 included.
void markEveryRow(TextScreen& screen) {
  for (int row = 1; row <= kH; ++row) {
    for (int column = 1; column <= kW; ++column) {
      // Placing the cursor for each character drops the wrap that is pending after column 80, so
      // no row is left by wrapping. The key labels must be off, since moveCursor refuses row 25
      // while they are on. The cells take the current foreground, which is why some callers set it
      // to 7 first.
      screen.moveCursor(row, column);
      screen.putChar(static_cast<std::uint8_t>('A' + row - 1));
    }
  }
}

char markOf(int row) {
  return static_cast<char>('A' + row - 1);
}

// The error number a call raises; 0 when it raises none.
class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One listener acts as both display and copy tap, so notices and copied characters end up in
    // the same record.
    screen.setDisplay(&listener);
    screen.setCopyTap(&listener);
  }

  CursorPosition at() const { return screen.cursorPosition(); }

  TextScreen screen;
  RecordingListener listener;
};

// ---- printText: the fit rule and the column past the edge

struct FitCase {
  int column;
  int length;
  CursorPosition firstCharacter;
  // Column kW + 1 means that column 80 has just been filled and the cursor has not yet gone to the
  // next row.
  CursorPosition cursorAfter;
  const char* what;
};

// A text that would pass column 80 gets a line end first, unless it starts in column 1. From
// column 75, 10 characters would reach column 84 and so start on row 6; from 71 they end exactly
// at 80. From column 2, 85 characters go to row 6, fill it and leave 5 on row 7, with the cursor
// in column 6.
const FitCase kFitCases[] = {
    {75, 10, {6, 1}, {6, 11}, "10 characters do not fit from column 75"},
    {71, 10, {5, 71}, {5, kW + 1}, "10 characters end in column 80"},
    {1, 100, {5, 1}, {6, 21}, "100 characters wrap once"},
    {1, 80, {5, 1}, {5, kW + 1}, "a full row leaves the cursor past the edge"},
    {1, 81, {5, 1}, {6, 2}, "from column 1 there is no line end before the text"},
    {80, 1, {5, 80}, {5, kW + 1}, "one character fits into column 80"},
    {80, 2, {6, 1}, {6, 3}, "two characters do not fit into column 80"},
    {2, 80, {6, 1}, {6, kW + 1}, "a full row from column 2 starts on the next row"},
    {2, 85, {6, 1}, {7, 6}, "a long text from column 2: line end, then wrap"},
};

TEST_F(TextScreenTest, PrintTextAppliesTheFitRule) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case printed; otherwise the check that row 5 stayed blank would
    // find old letters.
    screen.clearScreen();
    screen.moveCursor(5, c.column);
    Text text = letters(c.length);
    screen.printText(text);
    EXPECT_EQ(readFrom(screen, c.firstCharacter.row, c.firstCharacter.column, c.length), text);
    EXPECT_EQ(at(), c.cursorAfter);
    // When the line end comes first, no part of the text may remain on the row it left.
    if (c.firstCharacter.row == 6) {
      EXPECT_TRUE(rowIsBlank(screen, 5, 0x07));
    }
  }
}

TEST_F(TextScreenTest, TheEmptyTextChangesNothing) {
  for (int length : {10, 80}) {  // ends at column 11, or past the edge
    SCOPED_TRACE(length);
    screen.clearScreen();
    // The third argument makes the cursor visible, so the view compared below has a shape and a
    // place that matter.
    screen.moveCursor(7, 1, 1);
    screen.printText(letters(length));
    std::vector<Cell> before = allCells(screen);
    CursorPosition position = at();
    CursorView view = screen.cursorView();
    // With 80 letters the cursor stands past the edge here, and the empty text must not carry out
    // the pending wrap.
    screen.printText("");
    screen.printText("");
    EXPECT_EQ(allCells(screen), before);
    EXPECT_EQ(at(), position);
    EXPECT_EQ(screen.cursorView(), view);
  }
}

TEST_F(TextScreenTest, PastTheEdgeIsShownAtColumn80AndTheNextTextStartsOnTheNextRow) {
  screen.moveCursor(7, 1, 1);
  Text full = letters(kW);
  screen.printText(full);
  EXPECT_EQ(at(), (CursorPosition{7, kW + 1}));
  // Position and view differ here: the position keeps column 81, while the view is held at column
  // 80, the last one that can be shown.
  EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::normal, 7, kW}));

  screen.printText("x");
  EXPECT_EQ(screen.rowText(7), full);
  EXPECT_EQ(screen.cell(8, 1).character, 'x');
  EXPECT_EQ(at(), (CursorPosition{8, 2}));
}

TEST_F(TextScreenTest, APutCharPastTheEdgeWrapsFirst) {
  screen.moveCursor(7, 80);
  screen.putChar('y');
  // The write into column 80 does not move to the next row by itself; the following character
  // does.
  EXPECT_EQ(at(), (CursorPosition{7, kW + 1}));
  screen.putChar('z');
  EXPECT_EQ(screen.cell(7, 80).character, 'y');
  EXPECT_EQ(screen.cell(8, 1).character, 'z');
  EXPECT_EQ(at(), (CursorPosition{8, 2}));
}

// ---- line ends and scrolling

TEST_F(TextScreenTest, ALineEndOnRow23GoesToRow24WithoutScrolling) {
  markEveryRow(screen);
  screen.moveCursor(23, 1);
  // The 80 letters leave the cursor at (23, 81), and the one line end takes it to (24, 1). A wrap
  // followed by a line end would start from row 24 and scroll.
  screen.printLine(letters(kW));
  EXPECT_EQ(at(), (CursorPosition{24, 1}));
  EXPECT_EQ(screen.rowText(1), Text(kW, markOf(1)));
  EXPECT_EQ(screen.rowText(23), letters(kW));
  EXPECT_EQ(screen.rowText(24), Text(kW, markOf(24)));  // no empty row produced
}

TEST_F(TextScreenTest, ALineEndOnRow24ScrollsTheTextWindowOnly) {
  // A line end on row 25 also leads to row 24 and scrolls, so both starting rows share the same
  // expectations.
  for (int startRow : {24, 25}) {
    SCOPED_TRACE(startRow);
    // The round before left colour 14; the marks need 7 again because the attribute of row 25 is
    // checked below.
    screen.setForeground(7);
    markEveryRow(screen);
    screen.moveCursor(startRow, 10);
    screen.setForeground(14);
    screen.newLine();
    EXPECT_EQ(at(), (CursorPosition{24, 1}));
    // After one scroll each row shows the mark of the row below it, so row 1 shows 'B'. The freed
    // row 24 is filled in the current colour, 14, and row 25 takes no part.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.rowText(row), Text(kW, markOf(row + 1)));
    EXPECT_TRUE(rowIsBlank(screen, 24, 0x0E));
    EXPECT_EQ(screen.rowText(25), Text(kW, markOf(25)));
    EXPECT_EQ(screen.cell(25, 1).attribute, 0x07);
  }
}

TEST_F(TextScreenTest, AFullRowOn24AndALineEndScrollOnce) {
  markEveryRow(screen);
  screen.moveCursor(24, 1);
  screen.printLine(letters(kW));
  EXPECT_EQ(at(), (CursorPosition{24, 1}));
  // One scroll brings old row 23 to row 22 and the new text from 24 to 23. A second scroll would
  // put the letters on row 22.
  EXPECT_EQ(screen.rowText(22), Text(kW, markOf(23)));
  EXPECT_EQ(screen.rowText(23), letters(kW));
  EXPECT_TRUE(rowIsBlank(screen, 24, 0x07));
}

TEST_F(TextScreenTest, HashInColumn80AndALineEndMoveDownExactlyOneRow) {
  screen.clearScreen();
  // Stops at row 23, because a line end on row 24 would scroll and shift the '#' characters
  // counted on afterwards.
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    screen.moveCursor(row, 80);
    screen.printText("#");
    screen.newLine();
    EXPECT_EQ(at(), (CursorPosition{row + 1, 1}));
  }
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.cell(row, 80).character, '#');  // no scroll
}

// ---- tabTo

struct TabCase {
  int fromColumn;
  int target;
  CursorPosition cursorAfter;
  const char* what;
};

// Targets above 80 are reduced by whole rows of 80, and a result below 1 counts as 1: 100 gives
// 20, 81 gives 1, and 160 gives 0 and so 1, while 80 stays 80. If the cursor is already beyond the
// resulting column, a line end comes first and the blanks start on row 6.
const TabCase kTabCases[] = {
    {1, 10, {5, 10}, "from column 1"},
    {10, 10, {5, 10}, "already there"},
    {15, 10, {6, 10}, "beyond the target: line end first"},
    {1, 0, {5, 1}, "0 is column 1"},
    {1, -5, {5, 1}, "negative is column 1"},
    {1, 81, {5, 1}, "81 wraps to column 1"},
    {1, 160, {5, 1}, "160 wraps to column 1"},
    {1, 100, {5, 20}, "100 wraps to column 20"},
    {30, 100, {6, 20}, "100 from column 30: line end"},
    {5, 0, {6, 1}, "0 from column 5: line end"},
    {5, -5, {6, 1}, "negative from column 5: line end"},
    {5, 81, {6, 1}, "81 from column 5: line end"},
    {5, 160, {6, 1}, "160 from column 5: line end"},
    {1, 80, {5, 80}, "80 stays 80"},
    {kW + 1, 80, {6, 80}, "from past the edge: line end"},
    {kW + 1, 1, {6, 1}, "column 1 from past the edge: line end"},
};

TEST_F(TextScreenTest, TabToWritesBlanksUpToTheTargetColumn) {
  for (const TabCase& c : kTabCases) {
    SCOPED_TRACE(c.what);
    screen.setForeground(7);
    markEveryRow(screen);
    screen.moveCursor(5, c.fromColumn == kW + 1 ? kW : c.fromColumn);
    // moveCursor refuses column 81, so the position past the edge is reached by writing into
    // column 80. Writing the row's own mark keeps the row as it was.
    if (c.fromColumn == kW + 1) screen.printText(Text(1, markOf(5)));
    screen.setForeground(14);
    screen.tabTo(c.target);
    EXPECT_EQ(at(), c.cursorAfter);
    int row = c.cursorAfter.row;
    // Without a line end the blanks run from the starting column, after one from column 1. From 15
    // to 10, columns 1 to 9 of row 6 turn blank and column 10 keeps its 'F'.
    int firstBlank = row == 5 ? c.fromColumn : 1;
    for (int column = 1; column <= kW; ++column) {
      bool blanked = column >= firstBlank && column < c.cursorAfter.column;
      Cell expected =
          blanked ? Cell{kBlank, 0x0E} : Cell{static_cast<std::uint8_t>(markOf(row)), 7};
      EXPECT_EQ(screen.cell(row, column), expected) << "column " << column;
    }
    // The line end must leave the old row untouched, including the part right of the cursor.
    if (row == 6) {
      EXPECT_EQ(screen.rowText(5), Text(kW, markOf(5)));
    }
  }
}

// ---- moveCursor

struct MoveCase {
  int row;
  int column;
  int cursorVisible;  // -2: not given
  bool keyLabels;
  bool refused;
  const char* what;
};

// Lies apart from -1 and 2, which the table passes as real arguments that must be refused.
constexpr int kNotGiven = -2;

// The values of 256 must be refused as whole numbers: cut to eight bits, 256 would become 0, which
// is a valid cursorVisible. Row 25 depends on the key labels, and it is open to the cursor only
// while they are off.
const MoveCase kMoveCases[] = {
    {0, 1, kNotGiven, false, true, "row 0"},
    {26, 1, kNotGiven, false, true, "row 26"},
    {1, 0, kNotGiven, false, true, "column 0"},
    {1, 81, kNotGiven, false, true, "column 81"},
    {1, 1, 2, false, true, "cursorVisible 2"},
    {1, 1, -1, false, true, "cursorVisible -1"},
    {-1, 1, kNotGiven, false, true, "row -1"},
    {256, 1, kNotGiven, false, true, "row 256"},
    {1, 256, kNotGiven, false, true, "column 256"},
    {1, -1, kNotGiven, false, true, "column -1"},
    {1, 1, 256, false, true, "cursorVisible 256"},
    {25, 1, kNotGiven, false, false, "row 25 with the key labels off"},
    {25, 1, kNotGiven, true, true, "row 25 with the key labels on"},
    {25, 80, 0, false, false, "row 25, column 80"},
    {24, 80, kNotGiven, true, false, "row 24 with the key labels on"},
    {1, 1, 1, false, false, "the top left"},
};

TEST_F(TextScreenTest, MoveCursorChecksItsArguments) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.what);
    // The label state carries over from case to case, so it is switched only where it differs from
    // what the case needs.
    if (screen.keyLabelsOn() != c.keyLabels) screen.toggleKeyLabels();
    // A known position to start from, so that a refused call can be seen to leave the cursor
    // alone.
    screen.moveCursor(12, 40);
    int number = errorNumberOf([&] {
      if (c.cursorVisible == kNotGiven) {
        screen.moveCursor(c.row, c.column);
      } else {
        screen.moveCursor(c.row, c.column, c.cursorVisible);
      }
    });
    EXPECT_EQ(number, c.refused ? 5 : 0);
    EXPECT_EQ(at(), c.refused ? (CursorPosition{12, 40}) : (CursorPosition{c.row, c.column}));
  }
}

TEST_F(TextScreenTest, CursorVisibleIsStoredBeforeTheRowAndColumnAreChecked) {
  // Row 26 lies within 0 to 255, so the call gets as far as storing the flag and fails afterwards.
  // The second call shows the same for a stored 0.
  EXPECT_EQ(errorNumberOf([&] { screen.moveCursor(26, 1, 1); }), 5);
  EXPECT_TRUE(screen.cursorVisibleFlag());
  EXPECT_EQ(errorNumberOf([&] { screen.moveCursor(1, 0, 0); }), 5);
  EXPECT_FALSE(screen.cursorVisibleFlag());

  // A value outside 0 to 255 or a bad cursorVisible fails before anything is stored.
  EXPECT_EQ(errorNumberOf([&] { screen.moveCursor(300, 1, 1); }), 5);
  EXPECT_FALSE(screen.cursorVisibleFlag());
  // The flag is set to 1 first, so the last check would notice if the refused 2 had altered it.
  screen.moveCursor(1, 1, 1);
  EXPECT_EQ(errorNumberOf([&] { screen.moveCursor(1, 1, 2); }), 5);
  EXPECT_TRUE(screen.cursorVisibleFlag());
}

TEST_F(TextScreenTest, MoveCursorFromPastTheEdgePlacesTheCursorAnew) {
  screen.moveCursor(3, 1);
  screen.printText(letters(kW));
  // Drops the pending wrap: the cursor goes back from column 81 to column 80 of the same row.
  screen.moveCursor(3, 80);
  EXPECT_EQ(at(), (CursorPosition{3, 80}));
}

// ---- setForeground

TEST_F(TextScreenTest, SetForegroundDerivesTheAttribute) {
  // The low four bits of the colour stay in place, and 16 moves up to the attribute's top bit,
  // 0x80. So 23 is 16 + 7 and gives 0x87.
  const std::pair<int, std::uint8_t> cases[] = {
      {0, 0x00}, {7, 0x07}, {15, 0x0F}, {16, 0x80}, {23, 0x87}, {31, 0x8F},
  };
  for (auto [colour, attribute] : cases) {
    SCOPED_TRACE(colour);
    screen.setForeground(colour);
    EXPECT_EQ(screen.attribute(), attribute);
    screen.moveCursor(1, 1);
    screen.printText("x");
    EXPECT_EQ(screen.cell(1, 1).attribute, attribute);
  }
  for (int colour = 0; colour <= 31; ++colour) {
    EXPECT_EQ(errorNumberOf([&] { screen.setForeground(colour); }), 0) << colour;
  }
}

TEST_F(TextScreenTest, SetForegroundRefusesColoursOutside0To31) {
  // Colour 12 gives a non-zero attribute, so a refused colour that was stored or cut to eight bits
  // would show up as a change from 0x0C.
  screen.setForeground(12);
  for (int colour : {-1, 32, 255, 256}) {
    EXPECT_EQ(errorNumberOf([&] { screen.setForeground(colour); }), 5) << colour;
    EXPECT_EQ(screen.attribute(), 0x0C) << colour;
  }
}

TEST_F(TextScreenTest, SetForegroundChangesNoCellOnTheScreen) {
  markEveryRow(screen);
  std::vector<Cell> before = allCells(screen);
  screen.setForeground(15);
  EXPECT_EQ(allCells(screen), before);
}

// ---- clearScreen and the key label line

const Text kLabelLine =
    "1       2       3       4       5       6       7       8       9       10      ";

TEST_F(TextScreenTest, ClearScreenBlanksAll25RowsInTheCurrentAttribute) {
  markEveryRow(screen);
  screen.setForeground(15);
  screen.clearScreen();
  for (int row = 1; row <= kH; ++row) EXPECT_TRUE(rowIsBlank(screen, row, 0x0F)) << row;
  EXPECT_EQ(at(), (CursorPosition{1, 1}));
}

TEST_F(TextScreenTest, ClearScreenWithKeyLabelsDrawsTheLabelLine) {
  // Guards the literal itself, since it is compared with whole rows. Ten labels of eight columns
  // each make 80, which puts label 10 in columns 73 and 74.
  ASSERT_EQ(kLabelLine.size(), 80u);
  markEveryRow(screen);
  // The labels come on after the rows are marked, because markEveryRow moves the cursor to row 25.
  screen.toggleKeyLabels();
  screen.setForeground(11);
  screen.clearScreen();
  for (int row = 1; row <= 24; ++row) EXPECT_TRUE(rowIsBlank(screen, row, 0x0B)) << row;
  EXPECT_EQ(screen.rowText(25), kLabelLine);
  for (int column = 1; column <= kW; ++column) EXPECT_EQ(screen.cell(25, column).attribute, 0x0B);
  EXPECT_EQ(at(), (CursorPosition{1, 1}));
}

TEST_F(TextScreenTest, ToggleKeyLabelsDrawsAndBlanksRow25AndKeepsTheCursor) {
  markEveryRow(screen);
  screen.moveCursor(12, 34);
  screen.setForeground(14);
  screen.toggleKeyLabels();
  EXPECT_TRUE(screen.keyLabelsOn());
  EXPECT_EQ(screen.rowText(25), kLabelLine);
  EXPECT_EQ(screen.cell(25, 73).character, '1');
  EXPECT_EQ(screen.cell(25, 74).character, '0');
  EXPECT_EQ(screen.cell(25, 80).attribute, 0x0E);
  EXPECT_EQ(screen.rowText(24), Text(kW, markOf(24)));
  EXPECT_EQ(at(), (CursorPosition{12, 34}));

  // Switching off blanks the row in the colour current at that moment, 2, and not in the 14 the
  // labels were drawn with.
  screen.setForeground(2);
  screen.toggleKeyLabels();
  EXPECT_FALSE(screen.keyLabelsOn());
  EXPECT_TRUE(rowIsBlank(screen, 25, 0x02));
  EXPECT_EQ(at(), (CursorPosition{12, 34}));
}

// ---- putChar and its control codes

struct TabStopCase {
  CursorPosition from;  // column 81: reached by writing into column 80
  CursorPosition to;
  const char* copy;  // what the listener's copy receives
};

// The stops are columns 1, 9, 17 and so on to 73. From column 2 it takes 7 blanks to reach 9, and
// from 80 a single one, which ends past the edge without wrapping. From past the edge the wrap is
// carried out first and copied as a line end, and then 8 blanks lead to column 9 of the next row.
const TabStopCase kTabStopCases[] = {
    {{5, 1}, {5, 9}, "        "},
    {{5, 2}, {5, 9}, "       "},
    {{5, 8}, {5, 9}, " "},
    {{5, 9}, {5, 17}, "        "},
    {{5, 73}, {5, kW + 1}, "        "},
    {{5, 80}, {5, kW + 1}, " "},
    {{5, kW + 1}, {6, 9}, "\n        "},
    {{25, 80}, {25, kW + 1}, " "},
};

TEST_F(TextScreenTest, PutCharTabWritesBlanksToTheNextTabStop) {
  for (const TabStopCase& c : kTabStopCases) {
    SCOPED_TRACE(testing::Message() << c.from.row << "," << c.from.column);
    markEveryRow(screen);
    bool pastTheEdge = c.from.column == kW + 1;
    screen.moveCursor(c.from.row, pastTheEdge ? kW : c.from.column);
    // Filling column 80 is the way to the position past the edge, which moveCursor does not
    // accept.
    if (pastTheEdge) screen.putChar('#');
    screen.setForeground(14);
    // The marks and the '#' were copied as well, so the record is emptied just before the tab.
    listener.copy.clear();
    screen.putChar(9);
    screen.setForeground(7);
    EXPECT_EQ(at(), c.to);
    EXPECT_EQ(listener.copy, c.copy);
    int firstBlank = c.to.row == c.from.row ? c.from.column : 1;
    for (int column = firstBlank; column < c.to.column; ++column) {
      EXPECT_EQ(screen.cell(c.to.row, column), (Cell{kBlank, 0x0E})) << column;
    }
    // The cell at the stop itself must keep its mark. Past the edge there is no such cell.
    if (c.to.column <= kW) {
      EXPECT_EQ(screen.cell(c.to.row, c.to.column).character, markOf(c.to.row));
    }
  }
}

struct ControlCase {
  std::uint8_t code;
  CursorPosition from;
  CursorPosition to;
};

// Code 28 moves right and 29 left, going on to the neighbouring row at an edge; 30 moves up and 31
// down. They stop at the corners (1, 1) and (24, 80). On row 25 the cursor stays within the row,
// so 28 halts at column 80, 29 at column 1, and 30 and 31 do nothing. Code 11 goes to (1, 1) even
// from row 25.
const ControlCase kControlCases[] = {
    {7, {5, 40}, {5, 40}},    {11, {10, 40}, {1, 1}},   {11, {25, 40}, {1, 1}},
    {28, {5, 40}, {5, 41}},   {28, {5, 80}, {6, 1}},    {28, {23, 80}, {24, 1}},
    {28, {24, 80}, {24, 80}}, {28, {25, 40}, {25, 41}}, {28, {25, 80}, {25, 80}},
    {29, {5, 40}, {5, 39}},   {29, {5, 1}, {4, 80}},    {29, {2, 1}, {1, 80}},
    {29, {24, 1}, {23, 80}},  {29, {1, 1}, {1, 1}},     {29, {25, 1}, {25, 1}},
    {29, {25, 40}, {25, 39}}, {30, {5, 40}, {4, 40}},   {30, {24, 40}, {23, 40}},
    {30, {1, 40}, {1, 40}},   {30, {25, 40}, {25, 40}}, {31, {5, 40}, {6, 40}},
    {31, {23, 40}, {24, 40}}, {31, {24, 40}, {24, 40}}, {31, {25, 40}, {25, 40}},
};

TEST_F(TextScreenTest, PutCharControlCodesMoveTheCursorWithinTheirLimits) {
  markEveryRow(screen);
  // One snapshot serves the whole table, because none of these codes may change a cell.
  std::vector<Cell> marked = allCells(screen);
  for (const ControlCase& c : kControlCases) {
    SCOPED_TRACE(testing::Message()
                 << "code " << int{c.code} << " from " << c.from.row << "," << c.from.column);
    screen.moveCursor(c.from.row, c.from.column);
    listener.copy.clear();
    listener.bells = 0;
    screen.putChar(c.code);
    EXPECT_EQ(at(), c.to);
    EXPECT_EQ(allCells(screen), marked);
    EXPECT_EQ(listener.copy, "");
    EXPECT_EQ(listener.bells, c.code == 7 ? 1 : 0);
  }
}

TEST_F(TextScreenTest, PutCharLineFeedAndCarriageReturnEndTheLine) {
  for (std::uint8_t code : {10, 13}) {
    SCOPED_TRACE(int{code});
    markEveryRow(screen);
    screen.moveCursor(5, 40);
    listener.copy.clear();
    screen.putChar(code);
    EXPECT_EQ(at(), (CursorPosition{6, 1}));
    // Both codes reach the copy as the same single line end, not as the code itself.
    EXPECT_EQ(listener.copy, "\n");
    // On row 24 the same codes scroll, so the mark of row 24 appears on row 23.
    screen.moveCursor(24, 40);
    screen.putChar(code);
    EXPECT_EQ(at(), (CursorPosition{24, 1}));
    EXPECT_EQ(screen.rowText(23), Text(kW, markOf(24)));
    EXPECT_TRUE(rowIsBlank(screen, 24, 0x07));
  }
}

TEST_F(TextScreenTest, PutCharFormFeedClearsTheScreen) {
  markEveryRow(screen);
  screen.moveCursor(9, 9);
  screen.putChar(12);
  for (int row = 1; row <= kH; ++row) EXPECT_TRUE(rowIsBlank(screen, row, 0x07)) << row;
  EXPECT_EQ(at(), (CursorPosition{1, 1}));
}

TEST_F(TextScreenTest, PutCharWritesEveryOtherCodeAsACharacter) {
  // Codes 8, 27 and 127 are control codes in ASCII, but here they are written as characters. Code
  // 0 is among them, so the copy is compared with a text of explicit length and not with a
  // literal.
  for (std::uint8_t code : {0, 1, 6, 8, 14, 27, 32, 127, 128, 224, 255}) {
    SCOPED_TRACE(int{code});
    screen.moveCursor(3, 20);
    listener.copy.clear();
    screen.putChar(code);
    EXPECT_EQ(screen.cell(3, 20).character, code);
    EXPECT_EQ(at(), (CursorPosition{3, 21}));
    EXPECT_EQ(listener.copy, Text(1, static_cast<char>(code)));
  }
}

// ---- what the console shows of the cursor

TEST_F(TextScreenTest, TheCursorIsShownAsTheVisibilityFlagSays) {
  EXPECT_EQ(screen.cursorView().shape, CursorShape::hidden);
  screen.moveCursor(23, 1, 0);
  EXPECT_EQ(screen.cursorView().shape, CursorShape::hidden);
  screen.moveCursor(5, 6, 1);
  EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::normal, 5, 6}));
  // The flag outlasts the write, and the view follows the cursor from column 6 to 9.
  screen.printText("abc");
  EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::normal, 5, 9}));
  screen.moveCursor(5, 6, 0);
  EXPECT_EQ(screen.cursorView().shape, CursorShape::hidden);
}

TEST_F(TextScreenTest, SetCursorShapeOverridesTheFlag) {
  screen.moveCursor(10, 10, 0);
  screen.setCursorShape(CursorShape::insert);
  EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::insert, 10, 10}));
  screen.setCursorShape(CursorShape::normal);
  EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::normal, 10, 10}));
  // This sets the flag to 1, and the hidden shape then covers it. restoreCursor removes that
  // shape, so the flag shows through as normal.
  screen.moveCursor(10, 10, 1);
  screen.setCursorShape(CursorShape::hidden);
  EXPECT_EQ(screen.cursorView().shape, CursorShape::hidden);
  screen.restoreCursor();
  EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::normal, 10, 10}));
}

struct NamedOperation {
  const char* name;
  std::function<void(TextScreen&)> run;
};

// Each of these moves the cursor or writes, from (10, 10).
const NamedOperation kMovingOperations[] = {
    {"moveCursor", [](TextScreen& s) { s.moveCursor(6, 6); }},
    {"placeCursor", [](TextScreen& s) { s.placeCursor(6, 6); }},
    {"putChar", [](TextScreen& s) { s.putChar('x'); }},
    {"putChar 28", [](TextScreen& s) { s.putChar(28); }},
    {"printText", [](TextScreen& s) { s.printText("x"); }},
    {"writeText", [](TextScreen& s) { s.writeText("x"); }},
    {"printLine", [](TextScreen& s) { s.printLine(""); }},
    {"newLine", [](TextScreen& s) { s.newLine(); }},
    {"tabTo", [](TextScreen& s) { s.tabTo(20); }},
    {"clearScreen", [](TextScreen& s) { s.clearScreen(); }},
    {"toggleKeyLabels", [](TextScreen& s) { s.toggleKeyLabels(); }},
};

TEST_F(TextScreenTest, ACursorShapeLastsUntilTheCursorMovesOrAWriteHappens) {
  for (int flag : {0, 1}) {
    for (const NamedOperation& operation : kMovingOperations) {
      SCOPED_TRACE(testing::Message() << operation.name << ", flag " << flag);
      // The last operation in the list leaves the labels on for the next flag value. The reset
      // comes before setCursorShape, because switching the labels would itself end the shape.
      if (screen.keyLabelsOn()) screen.toggleKeyLabels();
      screen.moveCursor(10, 10, flag);
      screen.setCursorShape(CursorShape::insert);
      operation.run(screen);
      // Read after the operation, since each one ends somewhere else. The column can be used
      // directly because no operation in the list ends past the edge, where the view would differ.
      // toggleKeyLabels keeps the position but writes row 25, so it ends the shape too.
      CursorPosition position = at();
      CursorView byFlag{flag == 1 ? CursorShape::normal : CursorShape::hidden, position.row,
                        position.column};
      EXPECT_EQ(screen.cursorView(), byFlag);
    }
  }
}

TEST_F(TextScreenTest, CallsThatNeitherMoveNorWriteKeepTheCursorShape) {
  // tabTo(10) belongs here because the cursor is already in column 10: there is neither a blank to
  // write nor a line end.
  const NamedOperation still[] = {
      {"printText of the empty text", [](TextScreen& s) { s.printText(""); }},
      {"writeText of the empty text", [](TextScreen& s) { s.writeText(""); }},
      {"tabTo its own column", [](TextScreen& s) { s.tabTo(10); }},
      {"setForeground", [](TextScreen& s) { s.setForeground(3); }},
  };
  for (const NamedOperation& operation : still) {
    SCOPED_TRACE(operation.name);
    screen.moveCursor(10, 10, 0);
    screen.setCursorShape(CursorShape::insert);
    operation.run(screen);
    EXPECT_EQ(screen.cursorView(), (CursorView{CursorShape::insert, 10, 10}));
  }
}

// ---- start-up

TEST(TextScreenStartTest, TheCursorStartsWhereTheConsoleHadIt) {
  TextScreen screen(CursorPosition{12, 30});
  EXPECT_EQ(screen.cursorPosition(), (CursorPosition{12, 30}));
  EXPECT_EQ(screen.cursorView().shape, CursorShape::hidden);
}

TEST(TextScreenStartTest, ACursorOnRow25StartsOnRow24AndScrollsAtTheFirstOperation) {
  // Row 24 is reported at once, while the scroll that goes with it is left to the first operation.
  TextScreen screen(CursorPosition{25, 10});
  EXPECT_EQ(screen.cursorPosition(), (CursorPosition{24, 10}));
  // The scroll belongs before the first write: "X" must stay where it was written.
  screen.printText("X");
  // A second text shows that the scroll happens once; repeated, it would carry the X up to row 23.
  screen.printText("Y");
  screen.moveCursor(1, 1);
  EXPECT_EQ(screen.cell(24, 10).character, 'X');
  EXPECT_EQ(screen.cell(24, 11).character, 'Y');
  EXPECT_TRUE(rowIsBlank(screen, 23, 0x07));
}

// ---- the listener

const NamedOperation kTopLevelOperations[] = {
    {"clearScreen", [](TextScreen& s) { s.clearScreen(); }},
    {"setForeground", [](TextScreen& s) { s.setForeground(15); }},
    {"moveCursor", [](TextScreen& s) { s.moveCursor(3, 3); }},
    {"moveCursor with cursorVisible", [](TextScreen& s) { s.moveCursor(3, 3, 0); }},
    {"printText that wraps", [](TextScreen& s) { s.printText(letters(170)); }},
    {"printText of the empty text", [](TextScreen& s) { s.printText(""); }},
    {"writeText", [](TextScreen& s) { s.writeText("abc"); }},
    {"printLine", [](TextScreen& s) { s.printLine("abc"); }},
    {"newLine", [](TextScreen& s) { s.newLine(); }},
    {"tabTo with a line end", [](TextScreen& s) { s.tabTo(1); }},
    {"putChar", [](TextScreen& s) { s.putChar('a'); }},
    {"putChar tab", [](TextScreen& s) { s.putChar(9); }},
    {"putChar form feed", [](TextScreen& s) { s.putChar(12); }},
    {"placeCursor", [](TextScreen& s) { s.placeCursor(4, 4); }},
    {"setCursorShape", [](TextScreen& s) { s.setCursorShape(CursorShape::insert); }},
    {"restoreCursor", [](TextScreen& s) { s.restoreCursor(); }},
    {"toggleKeyLabels", [](TextScreen& s) { s.toggleKeyLabels(); }},
};

TEST_F(TextScreenTest, EachOperationNotifiesTheListenerExactlyOnce) {
  for (const NamedOperation& operation : kTopLevelOperations) {
    SCOPED_TRACE(operation.name);
    // Gives each operation the same start and notifies by itself, so the count is reset after it.
    screen.moveCursor(20, 40);
    listener.changes = 0;
    operation.run(screen);
    // The count is 1 even for the empty text, and for 170 letters that need a line end and two
    // wraps.
    EXPECT_EQ(listener.changes, 1);
  }
}

TEST_F(TextScreenTest, AnUpdateNotifiesOnceWhenTheOutermostEnds) {
  listener.changes = 0;
  {
    // The notice is sent when this object is destroyed, so the enclosing braces decide when that
    // happens. The inner update ends first and must stay silent while this one is open.
    TextScreen::Update outer(screen);
    screen.moveCursor(3, 3);
    screen.writeText("abc");
    {
      TextScreen::Update inner(screen);
      screen.putChar(kBell);
      screen.setCursorShape(CursorShape::normal);
    }
    EXPECT_EQ(listener.changes, 0);
    EXPECT_EQ(listener.bells, 1);  // heard at once; the display sends it with the paint
  }
  EXPECT_EQ(listener.changes, 1);
  // Column 3 of the screen is index 2 of the row's text.
  EXPECT_EQ(screen.rowText(3).substr(2, 3), "abc");
  screen.putChar('d');  // after the update, each operation notifies again
  EXPECT_EQ(listener.changes, 2);
}

TEST_F(TextScreenTest, AnUpdateStillFlushesTheCopiesAtTheEndOfEachOperation) {
  struct CountingStream : TextStream {
    void put(std::uint8_t code) override { pending.push_back(static_cast<char>(code)); }
    void flush() override {
      // Bytes count as flushed only from here on, so the comparisons below fail if an operation
      // leaves its output pending.
      flushed += pending;
      pending.clear();
    }
    std::string pending;
    std::string flushed;
  } stream;
  screen.printTo(&stream);
  // Stays open to the end of the test, so the flushes seen below cannot come from its closing, and
  // no change notice is sent.
  TextScreen::Update update(screen);
  screen.writeText("ab");
  EXPECT_EQ(stream.flushed, "ab");
  screen.printLine("c");
  // A stream receives a line end as CR LF, whereas the tap gets a single lineEnded call.
  EXPECT_EQ(stream.flushed, "abc\r\n");
  EXPECT_EQ(listener.flushes, 2);
  EXPECT_EQ(listener.changes, 0);
}

TEST_F(TextScreenTest, PrintedTextIsCopiedToTheTapAndTheEchoIsNot) {
  screen.moveCursor(5, 75);
  screen.printText("0123456789");  // does not fit: the line end comes first
  screen.printLine("AB");
  screen.tabTo(4);
  screen.writeText("w");
  // From column 75 ten digits do not fit, so the line end is copied first. After "AB" and its line
  // end the cursor is in column 1, and the tab to column 4 adds three blanks before the w.
  EXPECT_EQ(listener.copy, "\n0123456789AB\n   w");

  listener.copy.clear();
  screen.moveCursor(7, 78);
  for (char c : Text("hidden")) screen.echoCharacter(static_cast<std::uint8_t>(c));
  EXPECT_EQ(listener.copy, "") << "neither the characters nor the wrap are copied";
  EXPECT_EQ(readFrom(screen, 7, 78, 6), "hidden");  // on the screen, wrapped after column 80
  EXPECT_EQ(at(), (CursorPosition{8, 4}));
  // Copying is held back for echoed characters alone; the next ordinary write reaches the tap
  // again.
  screen.putChar('v');
  EXPECT_EQ(listener.copy, "v");
}

TEST_F(TextScreenTest, TheEchoShowsControlCodesAsGlyphs) {
  markEveryRow(screen);
  screen.moveCursor(3, 20);
  // Through putChar, 7 would ring and 10 or 13 would end the line. The echo stores each code in a
  // cell and moves on by one column, so five codes end in column 25.
  for (std::uint8_t code : {7, 9, 10, 13, 28}) screen.echoCharacter(code);
  EXPECT_EQ(readFrom(screen, 3, 20, 5), "\a\t\n\r\x1c");
  EXPECT_EQ(at(), (CursorPosition{3, 25}));
  EXPECT_EQ(listener.bells, 0);
}

TEST_F(TextScreenTest, WithAStreamTheEchoStaysOnTheCellsAndCopiedTextSkipsThem) {
  CapturingStream stream;
  screen.printTo(&stream);
  screen.moveCursor(4, 1);
  screen.printText("N :? ");  // to the stream, with its own column
  // Printed text no longer touches the cells once a stream is set, so the screen's cursor has not
  // moved.
  EXPECT_EQ(at(), (CursorPosition{4, 1}));
  screen.echoCharacter('1');
  screen.echoCharacter('2');
  EXPECT_EQ(readFrom(screen, 4, 1, 3), "12 ");
  EXPECT_EQ(stream.bytes, "N :? ");
  // Hands the echoed digits to the stream and the tap without writing them to the cells a second
  // time.
  screen.copyText("12");
  // The stream's column counts the copied text: the tab to column 10 adds two blanks.
  screen.tabTo(10);
  screen.newLine();
  EXPECT_EQ(stream.bytes, "N :? 12  \r\n");
  EXPECT_EQ(listener.copy, "N :? 12  \n");
  EXPECT_EQ(readFrom(screen, 4, 1, 3), "12 ");
  EXPECT_EQ(at(), (CursorPosition{4, 3})) << "the stream's line end leaves the cells' cursor";
}

}  // namespace
}  // namespace keldrane
