/*
 * Exercises the line editor as plain logic, with no screen behind it. A key press goes through
 * meaningOf, which sorts it into a character to type or an action to carry out. Typed characters
 * gather in a batch and enter the line when an editing action, a seventeenth character or
 * placeBatch() puts them there. The table cases compare line, position and insert mode after a run
 * of keys; the later tests cover bells, signals and the limit of 255 characters.
 */
#include "input/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace keldrane {
namespace {

// Goes through uint8_t because char may be signed: '\xe0' has to arrive as 224, not as a negative
// number.
KeyPress character(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}
KeyPress control(int code) {
  return KeyPress{static_cast<std::uint8_t>(code), 0};
}
KeyPress extended(std::uint8_t scanCode) {
  return KeyPress{0, scanCode};
}

// The PC's scan codes, written out rather than taken from the program's names.
const KeyPress kLeft = extended(75);
const KeyPress kRight = extended(77);
const KeyPress kHome = extended(71);
const KeyPress kEnd = extended(79);
const KeyPress kInsert = extended(82);
const KeyPress kDelete = extended(83);
const KeyPress kCtrlLeft = extended(115);
const KeyPress kCtrlRight = extended(116);
const KeyPress kCtrlEnd = extended(117);
const KeyPress kBackspace = control(8);
const KeyPress kTab = control(9);
const KeyPress kEsc = control(27);

std::vector<KeyPress> typed(const std::string& text) {
  std::vector<KeyPress> keys;
  for (char c : text) keys.push_back(character(c));
  return keys;
}

// Appends to its own copy of the first list, so shared lists such as kAbcAtOne stay as they are
// and sums can be chained.
std::vector<KeyPress> operator+(std::vector<KeyPress> first, const std::vector<KeyPress>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct Fed {
  int bells = 0;
  // Keeps the last signal other than none, so the closing placeBatch() in feed does not wipe out
  // the one a test looks for.
  EditSignal lastSignal = EditSignal::none;
};

// Plays keys as the editor does when they all arrive at once: typed
// characters gather in the batch, which an editing key places first; the last
// batch is placed at the end, as when the keys stop coming.
Fed feed(LineEditor& editor, const std::vector<KeyPress>& keys) {
  Fed fed;
  auto note = [&fed](EditOutcome outcome) {
    fed.bells += outcome.bell ? 1 : 0;
    if (outcome.signal != EditSignal::none) fed.lastSignal = outcome.signal;
  };
  for (KeyPress key : keys) {
    KeyMeaning meaning = meaningOf(key, false);
    // type() can ring the bell for an earlier batch, since it places a full one before it takes
    // the new character; both results therefore go through note.
    note(meaning.action == EditAction::type ? editor.type(key.character) : editor.edit(meaning));
  }
  // Without this call the last typed characters would still be in the batch: OverwriteX would read
  // "ABC" instead of "AXC".
  note(editor.placeBatch());
  return fed;
}

struct EditCase {
  // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
  // digits and underscores.
  const char* name;
  std::vector<KeyPress> keys;
  std::string line;
  std::size_t position;
  bool insertMode;
};

// GoogleTest finds this by its name and prints the case with it; otherwise a failure would show
// the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class LineEditorCases : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditorCases, LineEditPositionAndInsertMode) {
  const EditCase& c = GetParam();
  LineEditor editor;
  Fed fed = feed(editor, c.keys);
  EXPECT_EQ(editor.line(), c.line);
  EXPECT_EQ(editor.position(), c.position);
  EXPECT_EQ(editor.insertMode(), c.insertMode);
  EXPECT_EQ(fed.bells, 0);
}

// The first Left places "ABC" from the batch; the two then take the position from 3 to 1, between
// A and B.
const std::vector<KeyPress> kAbcAtOne = typed("ABC") + std::vector{kLeft, kLeft};

// Insert mode decides whether a character replaces or pushes. From "ABC" at 1, X gives "AXC" when
// overwriting and "AXBC" when inserting, with position 2 either way. Tab follows the same rule:
// from 1 it types 7 blanks to reach 8, which pushes BC along in insert mode, while eight blanks
// from 0 replace A to H in "ABCDEFGHIJ". Words are runs of letters and digits, so Ctrl+Left in
// "1.5+x2" goes from 6 to 4 and then to 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorCases,
    testing::Values(
        EditCase{"InsertX", kAbcAtOne + std::vector{kInsert, character('X')}, "AXBC", 2, true},
        EditCase{"OverwriteX", kAbcAtOne + typed("X"), "AXC", 2, false},
        EditCase{"CtrlRTogglesInsert", kAbcAtOne + std::vector{control(18), character('X')}, "AXBC",
                 2, true},
        EditCase{"InsertTwiceIsOff", kAbcAtOne + std::vector{kInsert, kInsert}, "ABC", 1, false},
        // Keys that switch insert mode off, and those that keep it.
        EditCase{"LeftSwitchesOff", kAbcAtOne + std::vector{kInsert, kLeft}, "ABC", 0, false},
        EditCase{"RightSwitchesOff", kAbcAtOne + std::vector{kInsert, kRight}, "ABC", 2, false},
        EditCase{"HomeSwitchesOff", kAbcAtOne + std::vector{kInsert, kHome}, "ABC", 0, false},
        EditCase{"EndSwitchesOff", kAbcAtOne + std::vector{kInsert, kEnd}, "ABC", 3, false},
        EditCase{"BackspaceKeepsIt", kAbcAtOne + std::vector{kInsert, kBackspace}, "BC", 0, true},
        EditCase{"DeleteKeepsIt", kAbcAtOne + std::vector{kInsert, kDelete}, "AC", 1, true},
        EditCase{"TabKeepsItAndInserts", kAbcAtOne + std::vector{kInsert, kTab}, "A       BC", 8,
                 true},
        EditCase{"CtrlJSwitchesOff", kAbcAtOne + std::vector{kInsert, control(10)}, "ABC", 1,
                 false},
        EditCase{"EscSwitchesOff", kAbcAtOne + std::vector{kInsert, kEsc}, "", 0, false},
        // Word moves over "ABC DEF".
        EditCase{"CtrlLeftOnce", typed("ABC DEF") + std::vector{kCtrlLeft}, "ABC DEF", 4, false},
        EditCase{"CtrlLeftTwice", typed("ABC DEF") + std::vector{kCtrlLeft, kCtrlLeft}, "ABC DEF",
                 0, false},
        EditCase{"CtrlRightOnce", typed("ABC DEF") + std::vector{kHome, kCtrlRight}, "ABC DEF", 4,
                 false},
        EditCase{"CtrlRightTwice", typed("ABC DEF") + std::vector{kHome, kCtrlRight, kCtrlRight},
                 "ABC DEF", 7, false},
        EditCase{"CtrlBAndCtrlF",
                 typed("ABC DEF") + std::vector{control(2), control(2), control(6)}, "ABC DEF", 4,
                 false},
        EditCase{"WordsAreLettersAndDigits", typed("1.5+x2") + std::vector{kCtrlLeft, kCtrlLeft},
                 "1.5+x2", 2, false},
        EditCase{"CtrlLeftFromInsideAWord", typed("ABC DEF") + std::vector{kLeft, kCtrlLeft},
                 "ABC DEF", 4, false},
        // Deleting.
        EditCase{"BackspaceAtZeroDeletesAtPosition", typed("ABC") + std::vector{kHome, kBackspace},
                 "BC", 0, false},
        EditCase{"BackspaceOnEmptyLine", {kBackspace}, "", 0, false},
        EditCase{"BackspaceInside", typed("ABC") + std::vector{kLeft, kBackspace}, "AC", 1, false},
        EditCase{"DeleteAtEndDoesNothing", typed("ABC") + std::vector{kDelete}, "ABC", 3, false},
        EditCase{"DeleteInside", typed("ABC") + std::vector{kHome, kDelete}, "BC", 0, false},
        EditCase{"CtrlEndErasesToEnd", typed("ABCDEF") + std::vector{kLeft, kLeft, kCtrlEnd},
                 "ABCD", 4, false},
        EditCase{"CtrlEErasesToEnd", typed("ABCDEF") + std::vector{kHome, control(5)}, "", 0,
                 false},
        EditCase{"CtrlUErasesTheLine", typed("ABC") + std::vector{kLeft, control(21)}, "", 0,
                 false},
        // Moving.
        EditCase{"RightAtEndTypesABlank", typed("ABC") + std::vector{kRight}, "ABC ", 4, false},
        EditCase{"RightInsidePassesOver", typed("ABC") + std::vector{kHome, kRight}, "ABC", 1,
                 false},
        EditCase{"LeftAtZeroStays", typed("A") + std::vector{kHome, kLeft}, "A", 0, false},
        EditCase{"ControlMoves",
                 typed("ABC") + std::vector{control(11), control(28), control(14), control(29)},
                 "ABC", 2, false},
        // Tab to the next multiple of 8.
        EditCase{"TabAtThreeTypesFive", typed("ABC") + std::vector{kTab}, "ABC     ", 8, false},
        EditCase{"TabAtEightTypesEight", typed("ABCDEFGH") + std::vector{kTab}, "ABCDEFGH        ",
                 16, false},
        EditCase{"TabOverwritesInside", typed("ABCDEFGHIJ") + std::vector{kHome, kTab},
                 "        IJ", 8, false},
        // Typed control codes and codes 127 to 255 go into the line.
        EditCase{
            "TypedControlCodes",
            {control(1), control(4), control(15), control(16), control(17), control(19),
             control(22), control(26), character('\x7f'), character('\xe0'), character('\xff')},
            "\x01\x04\x0f\x10\x11\x13\x16\x1a\x7f\xe0\xff",
            11,
            false},
        EditCase{"GrayKeysAreExtended", typed("AB") + std::vector{KeyPress{0xE0, 71}}, "AB", 0,
                 false}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(LineEditorTest, BellsForKeysWithoutAMeaningAndNoneForFunctionKeys) {
  struct Case {
    KeyPress key;
    int bells;
  };
  // The function keys, scan codes 59, 68, 133 and 134, are silent; the other keys have no meaning
  // here and ring once.
  const std::vector<Case> cases = {
      {extended(59), 0},  {extended(68), 0}, {extended(133), 0}, {extended(134), 0},
      {extended(72), 1},  {extended(80), 1}, {extended(73), 1},  {extended(119), 1},
      {extended(118), 1}, {extended(30), 1},  // Alt+A
      {extended(114), 1}, {control(7), 1},   {control(12), 1},   {control(30), 1},
      {control(31), 1},
  };
  for (const Case& c : cases) {
    LineEditor editor;
    Fed fed = feed(editor, typed("AB") + std::vector{c.key});
    EXPECT_EQ(fed.bells, c.bells) << "scan " << int(c.key.scanCode) << " code "
                                  << int(c.key.character);
    EXPECT_EQ(editor.line(), "AB");
    EXPECT_EQ(editor.position(), 2u);
  }
}

TEST(LineEditorTest, SignalsOfEnterBreakAndCtrlT) {
  struct Case {
    KeyPress key;
    EditSignal signal;
  };
  const std::vector<Case> cases = {
      {control(13), EditSignal::finish},
      {control(3), EditSignal::breakInput},
      {KeyPress{0, 0}, EditSignal::breakInput},
      {control(20), EditSignal::toggleKeyLabels},
  };
  for (const Case& c : cases) {
    LineEditor editor;
    Fed fed = feed(editor, typed("12") + std::vector{kHome, c.key});
    EXPECT_EQ(fed.lastSignal, c.signal) << int(c.key.character);
    EXPECT_EQ(editor.line(), "12");
  }
}

// Home takes the position to 0 and Ctrl+C to 2, so that whatever a caller writes at the cursor
// after a break lands behind the text.
TEST(LineEditorTest, BreakMovesTheEditPositionToTheEnd) {
  LineEditor editor;
  feed(editor, typed("12") + std::vector{kHome, control(3)});
  EXPECT_EQ(editor.position(), 2u);
}

// On a byte stream the scan code carries nothing, so {0, 0} is a plain code 0 and rings instead of
// breaking. A line feed does nothing, which lets a carriage return and line feed pair finish a
// line once.
TEST(LineEditorTest, ByteStreamKeysAreClassifiedByTheirCodeAlone) {
  EXPECT_EQ(meaningOf(KeyPress{0, 0}, true).action, EditAction::bell);
  EXPECT_EQ(meaningOf(KeyPress{0, 0}, false).action, EditAction::breakInput);
  EXPECT_EQ(meaningOf(KeyPress{0xE0, 0}, true).action, EditAction::type);
  EXPECT_EQ(meaningOf(KeyPress{13, 0}, true).action, EditAction::finish);
  EXPECT_EQ(meaningOf(KeyPress{10, 0}, true).action, EditAction::nothing);
  EXPECT_EQ(meaningOf(KeyPress{3, 0}, true).action, EditAction::breakInput);
}

TEST(LineEditorTest, TheLineHoldsAtMost255Characters) {
  LineEditor editor;
  // place() writes to the line directly, past the batch, and returns whether the text fitted.
  ASSERT_TRUE(editor.place(std::string(255, 'A')));
  // B only joins the batch, so there is no bell yet; placing it would make 255 + 1 = 256 and
  // rings. The refused batch is emptied, so it cannot come back later.
  EditOutcome outcome = editor.type('B');
  EXPECT_FALSE(outcome.bell);
  outcome = editor.placeBatch();
  EXPECT_TRUE(outcome.bell);
  EXPECT_EQ(editor.line(), std::string(255, 'A'));
  EXPECT_EQ(editor.position(), 255u);
  EXPECT_TRUE(editor.batch().empty());
}

TEST(LineEditorTest, OverwritingWithinTheLineIsAllowedAtFullLength) {
  LineEditor editor;
  ASSERT_TRUE(editor.place(std::string(255, 'A')));
  feed(editor, std::vector{kHome} + typed("BB"));
  EXPECT_EQ(editor.line(), "BB" + std::string(253, 'A'));
  // In insert mode the same characters would grow the line past 255.
  Fed fed = feed(editor, std::vector{kInsert} + typed("C"));
  EXPECT_EQ(fed.bells, 1);
  EXPECT_EQ(editor.line(), "BB" + std::string(253, 'A'));
}

TEST(LineEditorTest, AFullBatchIsPlacedBeforeTheSeventeenthCharacter) {
  LineEditor editor;
  for (int i = 0; i < 16; ++i) editor.type('A');
  EXPECT_EQ(editor.batch().size(), 16u);
  EXPECT_TRUE(editor.line().empty());
  // The batch holds 16, so B first moves the sixteen A's into the line and then starts a new
  // batch.
  editor.type('B');
  EXPECT_EQ(editor.line(), std::string(16, 'A'));
  EXPECT_EQ(editor.batch(), "B");
}

TEST(LineEditorTest, ABatchThatDoesNotFitIsDroppedWhole) {
  LineEditor editor;
  ASSERT_TRUE(editor.place(std::string(250, 'A')));
  // Seven characters would make 250 + 7 = 257. Five would fit, but the batch is refused as a whole
  // and with one bell, not two.
  Fed fed = feed(editor, typed("BCDEFGH"));
  EXPECT_EQ(fed.bells, 1);
  EXPECT_EQ(editor.line(), std::string(250, 'A'));
}

TEST(LineEditorTest, TabBlanksThatDoNotFitRingTheBell) {
  LineEditor editor;
  ASSERT_TRUE(editor.place(std::string(250, 'A')));
  // The next multiple of 8 after 250 is 256, which takes 6 blanks and makes 256 characters, one
  // too many; none of the six is typed.
  Fed fed = feed(editor, {kTab});
  EXPECT_EQ(fed.bells, 1);
  EXPECT_EQ(editor.line().size(), 250u);
}

}  // namespace
}  // namespace keldrane
