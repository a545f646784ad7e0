#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "case_tables.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

constexpr int kUnderline = 2;  // libvterm's cursor shapes
constexpr int kBlock = 1;

const std::string kVoltagePrompt = "ENTER PEAK CAPACITOR VOLTAGE :? ";
const std::string kCapacitancePrompt = "ENTER CAPACITANCE IN uF      :? ";
constexpr int kVoltageTypingColumn = 10 + 32;

const char* const kInsert = "\x1b[2~";
const char* const kLeft = "\x1b[D";
const char* const kBackspace = "\x7f";

std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// A framed row holding only text from column 1: the text, blanks, "#" in column 80.
std::string framedRow(const std::string& text) {
  return text + blanks(79 - static_cast<int>(text.size())) + "#";
}

// Scrolls the text window up by one row, as a line end on row 24 does.
void scrollTextWindow(ScreenImage& image) {
  image.erase(image.begin());
  image.insert(image.begin() + 23, blanks(80));
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(waitForMenu(session)) << session.rawOutput(); }

  // Opens the energy screen and waits at its first prompt.
  void openEnergyScreen() {
    session.send("4");
    ASSERT_TRUE(session.waitForText(10, 10, kVoltagePrompt, 10s)) << session.rawOutput();
    ASSERT_TRUE(waitForCursor(10, kVoltageTypingColumn));
  }

  // Waits until the editor shows its cursor at (row, column).
  bool waitForCursor(int row, int column) {
    return session.waitUntil([&] {
      CursorState cursor = session.cursor();
      return cursor.visible && cursor.row == row && cursor.column == column;
    });
  }

  // Types keys and waits until the text shows at (row, column) and the cursor
  // waits at (cursorRow, cursorColumn).
  bool typeAndSee(std::string_view keys, int row, int column, std::string_view text, int cursorRow,
                  int cursorColumn) {
    session.send(keys);
    return session.waitForText(row, column, text) && waitForCursor(cursorRow, cursorColumn);
  }

  // Refuses the voltage until its prompt reaches the bottom row and the text
  // window has scrolled; expected is then what the screen shows.
  void refuseDownToTheBottom(ScreenImage& expected) {
    openEnergyScreen();
    expected = framedScreen();
    put(expected, 10, 10, kVoltagePrompt + "x");
    // Each refusal of an entry on row r writes "Redo from start" on r + 2 and
    // asks again on r + 3; the fifth one, from row 22, reaches the bottom.
    for (int entryRow = 10; entryRow <= 22; entryRow += 3) {
      const int column =
          entryRow == 10 ? kVoltageTypingColumn : static_cast<int>(kVoltagePrompt.size()) + 1;
      ASSERT_TRUE(waitForCursor(entryRow, column)) << "entry row " << entryRow;
      session.send("x\r");
      put(expected, entryRow + 2, 1, "Redo from start");
      if (entryRow + 3 <= 24) put(expected, entryRow + 3, 1, kVoltagePrompt + "x");
    }
    // The line end after "Redo from start" on row 24 scrolled rows 1 to 24.
    scrollTextWindow(expected);
    put(expected, 24, 1, kVoltagePrompt);
    ASSERT_TRUE(waitForCursor(24, static_cast<int>(kVoltagePrompt.size()) + 1))
        << session.rawOutput();
    session.settle();
    expectScreen(session, expected);
    expectBrightWhiteOnBlack(session);
  }

  TerminalSession session;
};

TEST_F(InputTest, FrequencyPromptIsFollowedByTheMarkAndTypingEditsInPlace) {
  session.send("8");
  ASSERT_TRUE(session.waitForText(10, 10, "ENTER CAPACITANCE IN uF :? ", 10s));
  session.send("1\r");
  ASSERT_TRUE(session.waitForText(12, 10, "ENTER FREQUENCY IN Hz   :", 10s));
  ASSERT_TRUE(waitForCursor(12, 37)) << "the cursor waits where typing starts";
  EXPECT_EQ(session.textAt(12, 10, 25), "ENTER FREQUENCY IN Hz   :");  // columns 10 to 34
  EXPECT_EQ(session.textAt(12, 35, 1), "?");
  EXPECT_EQ(session.textAt(12, 36, 1), " ");
  if (terminalHostUnderTest()) {
    EXPECT_EQ(session.cursor().shape, kUnderline);
  }

  // Each character shows as soon as it is typed, before any other key.
  ASSERT_TRUE(typeAndSee("6", 12, 37, "6", 12, 38));
  ASSERT_TRUE(typeAndSee("5", 12, 37, "65", 12, 39));
  ASSERT_TRUE(typeAndSee(kBackspace, 12, 37, "6 ", 12, 38));
  session.send("0\r");

  ASSERT_TRUE(session.waitForText(14, 10, "REACTANCE IN OHMS       = 2652.661", 10s))
      << session.rowText(14);
  EXPECT_EQ(session.textAt(12, 10, 30), "ENTER FREQUENCY IN Hz   :? 60 ");
}

TEST_F(InputTest, BackspaceAtTheStartDeletesTheCharacterUnderTheCursor) {
  openEnergyScreen();
  ASSERT_TRUE(typeAndSee("123", 10, kVoltageTypingColumn, "123", 10, kVoltageTypingColumn + 3));
  ASSERT_TRUE(typeAndSee(std::string(kLeft) + kLeft + kLeft + kBackspace, 10, kVoltageTypingColumn,
                         "23 ", 10, kVoltageTypingColumn));
}

struct Refusal {
  std::string name;
  std::string entry;
  std::vector<std::string> messages;  // the rows written from row 12 on, before the prompt
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class RefusedEntry : public InputTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedEntry, IsAnsweredBelowTheEntry) {
  const Refusal& refusal = GetParam();
  openEnergyScreen();
  session.send(refusal.entry + "\r");
  const int promptRow = 12 + static_cast<int>(refusal.messages.size());
  ASSERT_TRUE(session.waitForText(promptRow, 1, kVoltagePrompt, 10s)) << session.rawOutput();
  const int typingColumn = static_cast<int>(kVoltagePrompt.size()) + 1;
  ASSERT_TRUE(waitForCursor(promptRow, typingColumn));

  const std::string& entry = refusal.entry;
  EXPECT_EQ(session.textAt(10, 10, 40),
            kVoltagePrompt + entry + blanks(8 - static_cast<int>(entry.size())));
  EXPECT_EQ(session.rowText(11), "#" + blanks(78) + "#") << "nothing on the row below the entry";
  for (std::size_t i = 0; i < refusal.messages.size(); ++i) {
    EXPECT_EQ(session.rowText(12 + static_cast<int>(i)), framedRow(refusal.messages[i]));
  }
  EXPECT_EQ(session.rowText(promptRow), framedRow(kVoltagePrompt));
  if (terminalHostUnderTest()) {
    EXPECT_EQ(session.cursor().shape, kUnderline);
  }

  // The next entry is accepted; the second prompt is still written at row 12,
  // column 10, over whatever that row holds.
  session.send("1000\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s)) << session.rowText(12);
  EXPECT_EQ(session.textAt(12, 1, 9), framedRow(refusal.messages[0]).substr(0, 9));
  EXPECT_EQ(session.textAt(promptRow, 1, typingColumn + 3), kVoltagePrompt + "1000");
  session.send("1\r");
  ASSERT_TRUE(session.waitForText(14, 10, "ENERGY STORED IN CAPACITOR =  .5  JOULES", 10s))
      << session.rowText(14);
}

// The refusals of the table in tests/e2e/cases/screens.json.
std::vector<Refusal> refusals() {
  std::vector<Refusal> found;
  const nlohmann::json table = caseTable("screens.json");
  for (const auto& item : table.at("refusals")) {
    found.push_back({item.at("name"), item.at("entry"), item.at("messages")});
  }
  return found;
}

INSTANTIATE_TEST_SUITE_P(AtTheFirstPrompt, RefusedEntry, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

struct BreakCase {
  std::string name;
  std::string keys;  // typed before Ctrl+C
  std::string line;  // what the entry shows after the break
};

void PrintTo(const BreakCase& breakCase, std::ostream* out) {
  *out << breakCase.name;
}

class BreakAtThePrompt : public InputTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakAtThePrompt, WritesBreakWaitsForAKeyAndEndsWith0) {
  const BreakCase& breakCase = GetParam();
  openEnergyScreen();
  session.send(breakCase.keys);
  session.send("\x03");
  ASSERT_TRUE(session.waitForText(11, 1, "Hit any key to return to system", 10s))
      << session.rawOutput();
  session.settle();
  EXPECT_EQ(session.rowText(10),
            "#" + blanks(8) + kVoltagePrompt + breakCase.line +
                blanks(79 - 9 - static_cast<int>(kVoltagePrompt.size() + breakCase.line.size())) +
                "#");
  EXPECT_EQ(session.rowText(11), framedRow("Hit any key to return to system"));
  EXPECT_TRUE(session.running());

  std::optional<int> status = pressUntilExit(session, "y");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.rowText(12), "#" + blanks(78) + "#") << "the key is not shown";
  EXPECT_TRUE(session.cursor().visible);
  EXPECT_EQ(session.cursor().row, 12);
  EXPECT_EQ(session.cursor().column, 1);
}

// The breaks of the table in tests/e2e/cases/editing_keys.json, their keys as
// xterm sends them.
std::vector<BreakCase> breakCases() {
  const std::map<std::string, std::string> keyBytes = {{"Left", kLeft}, {"Insert", kInsert}};
  std::vector<BreakCase> cases;
  const nlohmann::json table = caseTable("editing_keys.json");
  for (const auto& item : table.at("breaks")) {
    std::string keys;
    for (const auto& step : item.at("steps")) {
      keys += step.is_string() ? step.get<std::string>() : keyBytes.at(step.at("key"));
    }
    cases.push_back({item.at("name"), keys, item.at("line")});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CtrlC, BreakAtThePrompt, ::testing::ValuesIn(breakCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(InputTest, TheCursorShowsOnlyWhileTheEditorWaitsInTheShapeOfTheMode) {
  EXPECT_FALSE(session.cursor().visible) << "at the menu";
  openEnergyScreen();
  EXPECT_EQ(session.cursor().shape, kUnderline) << "overwrite mode";

  session.send(kInsert);
  ASSERT_TRUE(session.waitUntil([&] { return session.cursor().shape == kBlock; }));
  EXPECT_TRUE(session.cursor().visible);
  session.send("7");
  ASSERT_TRUE(waitForCursor(10, kVoltageTypingColumn + 1));
  EXPECT_EQ(session.cursor().shape, kBlock) << "typing keeps insert mode";
  session.send(kInsert);
  ASSERT_TRUE(session.waitUntil([&] { return session.cursor().shape == kUnderline; }));
  session.send(std::string(kInsert) + kLeft);  // Left switches insert mode off
  ASSERT_TRUE(waitForCursor(10, kVoltageTypingColumn));
  ASSERT_TRUE(session.waitUntil([&] { return session.cursor().shape == kUnderline; }));
  EXPECT_TRUE(session.cursor().visible);

  session.send("\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s));
  ASSERT_TRUE(waitForCursor(12, 42)) << "shown again at the second prompt";
  EXPECT_EQ(session.cursor().shape, kUnderline) << "each line starts in overwrite mode";

  session.send("1\r");
  ASSERT_TRUE(session.waitForText(23, 20, " HIT ANY KEY TO CONTINUE... ", 10s));
  session.settle();
  EXPECT_FALSE(session.cursor().visible) << "on the result screen";

  session.send("q");
  ASSERT_TRUE(waitForMenu(session));
  EXPECT_FALSE(session.cursor().visible) << "back at the menu";
}

TEST_F(InputTest, ALongEntryWrapsIntoTheNextRowAndEnterEndsTheLineBelowIt) {
  openEnergyScreen();
  // 39 characters fill columns 42 to 80; the cursor never rests beyond the edge.
  session.send(std::string(39, '0'));
  ASSERT_TRUE(waitForCursor(11, 1));
  EXPECT_EQ(session.textAt(10, kVoltageTypingColumn, 39), std::string(39, '0'));
  ASSERT_TRUE(typeAndSee("000012", 11, 1, "000012", 11, 7));
  ASSERT_TRUE(typeAndSee(kBackspace, 11, 1, "00001 ", 11, 6));
  for (int i = 0; i < 6; ++i) session.send(kLeft);
  ASSERT_TRUE(waitForCursor(10, 80)) << "left from column 1 goes to column 80 of the row above";

  session.send("\r");  // the entry reads 1
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s)) << session.rawOutput();
  EXPECT_EQ(session.textAt(11, 1, 6), "00001 ");
  session.send("1\r");
  ASSERT_TRUE(session.waitForText(14, 10, "ENERGY STORED IN CAPACITOR =  .0000005", 10s))
      << session.rowText(14);
}

TEST_F(InputTest, RefusalsAtTheBottomScrollTheTextWindowAndLeaveRow25Alone) {
  ScreenImage expected;
  ASSERT_NO_FATAL_FAILURE(refuseDownToTheBottom(expected));

  // The accepted entry scrolls once more; the second prompt still goes to row 12.
  session.send("1000\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s)) << session.rowText(12);
  EXPECT_EQ(session.textAt(23, 1, 36), kVoltagePrompt + "1000");
  EXPECT_EQ(session.rowText(24), blanks(80));
  EXPECT_EQ(session.rowText(25), blanks(80));
}

TEST_F(InputTest, AnEntryThatWrapsOnTheBottomRowScrollsItsFieldUp) {
  ScreenImage expected;
  ASSERT_NO_FATAL_FAILURE(refuseDownToTheBottom(expected));
  // 48 zeros fill row 24 to column 80; the cursor would need row 25, so the
  // window scrolls and the field moves up with it.
  const std::string zeros(48, '0');
  ASSERT_TRUE(typeAndSee(zeros, 23, 33, zeros, 24, 1)) << session.rawOutput();
  ASSERT_TRUE(typeAndSee("1000", 24, 1, "1000", 24, 5));
  session.settle();
  scrollTextWindow(expected);
  put(expected, 23, 33, zeros);
  put(expected, 24, 1, "1000");
  expectScreen(session, expected);

  session.send("\r");  // reads 1000
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s)) << session.rowText(12);
  EXPECT_EQ(session.textAt(22, 33, 48), zeros) << "the line end scrolled once more";
  EXPECT_EQ(session.textAt(23, 1, 5), "1000 ");
  session.send("1\r");
  ASSERT_TRUE(session.waitForText(14, 10, "ENERGY STORED IN CAPACITOR =  .5  JOULES", 10s))
      << session.rowText(14);
}

TEST_F(InputTest, KeysTypedAheadFromTheMenuOnAreReadByThePromptsInOrder) {
  // More than one batch of 16 for the first entry, all sent before the screen opens.
  const std::string voltage = std::string(18, '0') + "1000";
  session.send("4" + voltage + "\r1\r");
  ASSERT_TRUE(session.waitForText(14, 10, "ENERGY STORED IN CAPACITOR =  .5  JOULES", 10s))
      << session.rowText(14);
  EXPECT_EQ(session.textAt(10, 10, 55), kVoltagePrompt + voltage + " ");
  EXPECT_EQ(session.textAt(12, 10, 34), kCapacitancePrompt + "1 ");
  EXPECT_FALSE(session.cursor().visible);
}

TEST_F(InputTest, TheLineHoldsAt255CharactersAndTheNextOneRingsTheBell) {
  openEnergyScreen();
  // 17 groups of 15 zeros: 255 characters from row 10, column 42 to row 13, column 56.
  for (int group = 1; group <= 17; ++group) {
    const int end = kVoltageTypingColumn - 1 + 15 * group;  // columns counted from row 10
    session.send(std::string(15, '0'));
    ASSERT_TRUE(waitForCursor(10 + end / 80, end % 80 + 1)) << "group " << group;
  }
  const int bells = session.bellCount();
  session.send("5");
  ASSERT_TRUE(session.waitUntil([&] { return session.bellCount() == bells + 1; }));
  session.settle();
  EXPECT_EQ(session.textAt(10, kVoltageTypingColumn, 39), std::string(39, '0'));
  EXPECT_EQ(session.rowText(11), std::string(80, '0'));
  EXPECT_EQ(session.rowText(12), std::string(80, '0'));
  EXPECT_EQ(session.textAt(13, 1, 57), std::string(56, '0') + " ") << "the 5 was dropped";
  EXPECT_EQ(session.cursor().row, 13);
  EXPECT_EQ(session.cursor().column, 57);

  // 255 zeros read as 0, which the screen refuses once both inputs are in.
  session.send("\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s)) << session.rowText(12);
  session.send("1\r");
  ASSERT_TRUE(session.waitUntil([&] { return session.rowText(11) == "#" + blanks(78) + "#"; }, 10s))
      << session.rowText(11);
  ASSERT_TRUE(waitForCursor(10, kVoltageTypingColumn));
}

TEST_F(InputTest, CtrlTShowsTheKeyLabelsOnRow25UntilTheProgramEnds) {
  std::string labels;
  for (int key = 1; key <= 10; ++key) {
    std::string field = std::to_string(key);
    labels += field + blanks(8 - static_cast<int>(field.size()));
  }
  openEnergyScreen();
  session.send("\x14");
  ASSERT_TRUE(session.waitForText(25, 1, labels));
  ASSERT_TRUE(waitForCursor(10, kVoltageTypingColumn)) << "the cursor stays in the line";
  EXPECT_EQ(session.cell(25, 1).foreground, 15);
  ASSERT_TRUE(typeAndSee("7\x14", 25, 1, blanks(80), 10, kVoltageTypingColumn + 1));
  ASSERT_TRUE(typeAndSee("\x14", 25, 1, labels, 10, kVoltageTypingColumn + 1));
  EXPECT_EQ(session.textAt(10, kVoltageTypingColumn, 2), "7 ");

  // The labels outlast the screen's clears and the menu; the end removes them.
  session.send("\r1\r");
  ASSERT_TRUE(session.waitForText(23, 20, " HIT ANY KEY TO CONTINUE... ", 10s));
  session.send("x");
  ASSERT_TRUE(waitForMenu(session));
  EXPECT_EQ(session.rowText(25), labels);
  session.send("0");
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.rowText(25), blanks(80));
}

// Ctrl+Alt+B stands for the PC's Ctrl+Break on any terminal.
const char* const kCtrlBreak = "\x1b\x02";

TEST_F(InputTest, CtrlBreakTypedDuringTheWipeIsReadByTheFirstPrompt) {
  session.send(std::string("4") + kCtrlBreak);
  ASSERT_TRUE(session.waitForText(11, 1, "Hit any key to return to system", 10s))
      << session.rawOutput();
  EXPECT_EQ(session.textAt(10, 10, 40), kVoltagePrompt + "*Break* ");
  EXPECT_EQ(pressUntilExit(session, "z"), 0);
}

TEST_F(InputTest, CtrlBreakAtTheMenuIsAKeyThereAndLeavesTheNextPromptAlone) {
  session.send(kCtrlBreak);
  session.settle();
  EXPECT_TRUE(session.running());
  openEnergyScreen();
  session.send("12\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt, 10s)) << session.rawOutput();
  EXPECT_EQ(session.textAt(10, 10, 35), kVoltagePrompt + "12 ");
}

}  // namespace
}  // namespace keldrane::e2e
