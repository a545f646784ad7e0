/*
 * Runs prompts, the on-screen line editor and the printer copy on a headless console and checks
 * cells, cursor, bells and copied bytes. A prompt is written at the cursor, editLine then takes
 * keys until Enter, and readItem turns the line into a value or refuses it, which prints "Redo
 * from start" and prompts again. Scripted keys are all queued beforehand and act as type-ahead;
 * staged keys come one stage per wait, so the screen can be watched in between. Echo of the keys
 * stays on the screen, while streams and the printer get the finished line.
 */
#include "input/prompted_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/console.h"
#include "headless_host.h"
#include "input/printer_copy.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "support/script_key_source.h"
#include "support/staging_key_source.h"

namespace keldrane {
namespace {

constexpr KeyPress kEnter{13, 0x1C};
constexpr KeyPress kLeft{0, 75};
constexpr KeyPress kHome{0, 71};
constexpr KeyPress kUp{0, 72};
constexpr KeyPress kF1{0, 59};
constexpr KeyPress kBackspace{8, 0x0E};
constexpr KeyPress kCtrlC{3, 0x2E};
constexpr KeyPress kCtrlBreak{0, 0};
constexpr KeyPress kCtrlT{20, 0x14};
constexpr KeyPress kEsc{27, 0x01};

// What the screen reports to its display besides its cells.
class RecordingDisplay : public ScreenListener {
 public:
  void screenChanged() override { changes += 1; }
  void bell() override { bells += 1; }
  int changes = 0;
  int bells = 0;
};

// Redirected standard output.
class RecordingStream : public TextStream {
 public:
  void put(std::uint8_t code) override { bytes.push_back(static_cast<char>(code)); }
  void flush() override {}
  std::string bytes;
};

// Keys that arrive in stages: each wait for input lets the next stage come,
// so that the editor sees an empty queue between stages.
class StagedKeySource : public StagingKeySource {
 public:
  explicit StagedKeySource(std::vector<Arrivals> stages) : stages_(std::move(stages)) {}
  Arrivals staged() override {
    // A stage goes out once: until the next wait, further calls get nothing, so the editor finds
    // its queue empty and has to wait.
    if (delivered_ || next_ >= stages_.size()) return {};
    delivered_ = true;
    return stages_[next_];
  }
  void waitForInput(std::chrono::milliseconds) override {
    // A wait before the current stage has gone out changes nothing, so no stage can be skipped.
    if (!delivered_) return;
    next_ += 1;
    delivered_ = false;
  }
  bool atEnd() const override {
    // True as soon as the last stage is out. With two stages: out with the first, 0 + 1 < 2, so
    // false; out with the second, 1 + 1 = 2, so true. A test that needs the input to stay open
    // therefore adds an empty last stage.
    return next_ >= stages_.size() || (delivered_ && next_ + 1 >= stages_.size());
  }

 private:
  std::vector<Arrivals> stages_;
  std::size_t next_ = 0;
  bool delivered_ = false;
};

class ByteScriptSource : public ScriptKeySource {
 public:
  bool isByteStream() const override { return true; }
};

// The keys in more follow the text, which lets one stage end in Enter or an editing key; requests
// can be set on the result.
Arrivals keysOf(const std::string& text, std::vector<KeyPress> more = {}) {
  Arrivals arrivals;
  for (char c : text) arrivals.keys.push_back(KeyPress{static_cast<std::uint8_t>(c), 0});
  arrivals.keys.insert(arrivals.keys.end(), more.begin(), more.end());
  return arrivals;
}

// A headless console: the model screen, scripted keys, no real pauses.
struct Headless {
  explicit Headless(KeySource& source, ConsoleFlags flags = {}) : host(source, flags, &display) {}
  std::string row(int r) const { return screen.rowText(r); }
  std::string cells(int r, int column, std::size_t count) const {
    // Columns count from 1 and string indexes from 0, so column 10 starts at index 9.
    return screen.rowText(r).substr(static_cast<std::size_t>(column - 1), count);
  }
  // The order of these members matters, as they are built from top to bottom: host gets the
  // address of display, console is built on host, and the two references point into console.
  RecordingDisplay display;
  HeadlessHost host;
  Console console{host};
  TextScreen& screen = console.screen();
  Keyboard& keyboard = console.keyboard();
};

struct ScriptHolder {
  ScriptKeySource keys;
};

// ScriptHolder comes first among the bases so that keys exists before Headless is built on it; as
// a member of Scripted it would be built too late.
struct Scripted : ScriptHolder, Headless {
  Scripted() : Headless(keys) {}
  void type(const std::string& text) { keys.addText(text); }
  void press(KeyPress key) { keys.add(key); }
};

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// ---------------------------------------------------------------- reading items

struct SingleCase {
  const char* line;
  bool accepted;
  float value;
  int errorNumber;  // 0: refused without a run-time error
};

TEST(ReadItemTest, SingleItems) {
  // Blanks inside the digits are dropped, so "12 34" is 1234, and an empty line or a lone sign,
  // point or exponent counts as 0. Refusals come in two kinds: plain ones without a number, and
  // those that carry 6 or 13.
  const std::vector<SingleCase> cases = {
      {"12", true, 12.0f, 0},      {"  12  ", true, 12.0f, 0},
      {"12 34", true, 1234.0f, 0}, {"-", true, 0.0f, 0},
      {".", true, 0.0f, 0},        {"E5", true, 0.0f, 0},
      {"", true, 0.0f, 0},         {"\t-2.5e1\t", true, -25.0f, 0},
      {"12%", true, 12.0f, 0},     {"12abc", false, 0, 0},
      {"abc", false, 0, 0},        {"1,5", false, 0, 0},
      {"1.2.3", false, 0, 0},      {"12 -", false, 0, 0},
      {"1E39", false, 0, 6},       {"1.5%", false, 0, 13},
      {"40000%", false, 0, 13},
  };
  for (const SingleCase& c : cases) {
    ItemReading reading = readItem(c.line, ItemKind::single);
    ASSERT_EQ(reading.value.has_value(), c.accepted) << '"' << c.line << '"';
    if (c.accepted) {
      EXPECT_EQ(std::get<Single>(*reading.value), c.value) << c.line;
      EXPECT_FALSE(reading.errorNumber.has_value());
    } else if (c.errorNumber != 0) {
      // An empty optional is unequal to any number, so a refusal that lacks its number fails here
      // too.
      EXPECT_EQ(reading.errorNumber, c.errorNumber) << c.line;
    } else {
      EXPECT_FALSE(reading.errorNumber.has_value()) << c.line;
    }
  }
}

struct TextCase {
  const char* line;
  bool accepted;
  const char* text;
};

TEST(ReadItemTest, TextItems) {
  // Quotes count only when they open the item: they then protect a comma and may be left unclosed,
  // but text after the closing quote is refused. In a"b the quote is an ordinary character. A
  // comma outside quotes is refused.
  const std::vector<TextCase> cases = {
      {"212F", true, "212F"},
      {"  212 F  ", true, "212 F"},
      {"\"100,C\"", true, "100,C"},
      {"100,C", false, ""},
      {"\"100C", true, "100C"},
      {"\"100C\" X", false, ""},
      {"  \"100C\"  ", true, "100C"},
      {"a\"b", true, "a\"b"},
      {"", true, ""},
      {"   ", true, ""},
      {"\t x\t ", true, "x\t"},  // only spaces are trimmed at the end
      {"Kelvin", true, "Kelvin"},
      {"\"\"", true, ""},
  };
  for (const TextCase& c : cases) {
    ItemReading reading = readItem(c.line, ItemKind::text);
    ASSERT_EQ(reading.value.has_value(), c.accepted) << '"' << c.line << '"';
    EXPECT_FALSE(reading.errorNumber.has_value());
    if (c.accepted) {
      EXPECT_EQ(std::get<Text>(*reading.value), c.text) << c.line;
    }
  }
}

// ---------------------------------------------------------------- the prompt

TEST(PromptedInputTest, PromptQuestionMarkAndTypingColumns) {
  Scripted s;
  s.type("12");
  s.press(kEnter);
  s.screen.moveCursor(12, 10);
  // The prompt is 25 characters long and fills columns 10 to 34, so the question mark stands at
  // 35, a blank at 36, and typing starts at 37.
  Single value = promptForSingle(s.console, "ENTER FREQUENCY IN Hz   :");
  EXPECT_EQ(value, 12.0f);
  EXPECT_EQ(s.cells(12, 10, 25), "ENTER FREQUENCY IN Hz   :");
  EXPECT_EQ(s.cells(12, 35, 1), "?");
  EXPECT_EQ(s.cells(12, 36, 1), " ");
  EXPECT_EQ(s.cells(12, 37, 2), "12");
  EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{13, 1}));
  EXPECT_EQ(s.screen.cursorView().shape, CursorShape::hidden);
}

TEST(PromptedInputTest, PromptIsWrittenAtTheCursorWithoutTheFitRule) {
  Scripted s;
  s.type("K");
  s.press(kEnter);
  // Six characters from column 75 fill the row up to column 80, so the question mark goes to
  // column 1 of row 6.
  s.screen.moveCursor(5, 75);
  Text value = promptForText(s.console, "UNIT :");
  EXPECT_EQ(value, "K");
  EXPECT_EQ(s.cells(5, 75, 6), "UNIT :");
  EXPECT_EQ(s.cells(6, 1, 3), "? K");
}

TEST(PromptedInputTest, RefusedEntryRows) {
  Scripted s;
  s.type("abc");
  s.press(kEnter);
  s.type("5");
  s.press(kEnter);
  // The marks show which cells are written: row 11, skipped after the refused entry, keeps all of
  // its own, and the new prompt on row 13 changes just its 18 cells.
  for (int r = 11; r <= 13; ++r) {
    s.screen.moveCursor(r, 1);
    s.screen.writeText(std::string(80, '#'));
  }
  s.screen.moveCursor(10, 10);
  Single value = promptForSingle(s.console, "ENTER VOLTAGE :");
  EXPECT_EQ(value, 5.0f);
  EXPECT_EQ(s.row(11), std::string(80, '#'));
  EXPECT_EQ(s.row(12), "Redo from start" + std::string(65, '#'));
  EXPECT_EQ(s.cells(13, 1, 18), "ENTER VOLTAGE :? 5");
  EXPECT_EQ(s.cells(13, 19, 1), "#");
  EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{14, 1}));
}

TEST(PromptedInputTest, OverflowShowsItsMessageBeforeRedoFromStart) {
  Scripted s;
  s.type("1E39");
  s.press(kEnter);
  s.type("2");
  s.press(kEnter);
  s.screen.moveCursor(10, 10);
  Single value = promptForSingle(s.console, "ENTER VOLTAGE :");
  EXPECT_EQ(value, 2.0f);
  EXPECT_EQ(s.row(11), blanks(80));
  // The message takes row 12 and pushes everything after it down by one, so the new prompt stands
  // on row 14 instead of 13.
  EXPECT_EQ(s.row(12), "Overflow" + blanks(72));
  EXPECT_EQ(s.row(13), "Redo from start" + blanks(65));
  EXPECT_EQ(s.cells(14, 1, 18), "ENTER VOLTAGE :? 2");
}

TEST(PromptedInputTest, NewAttemptStartsWithEmptyLineAndInsertModeOff) {
  Scripted s;
  s.press(KeyPress{0, 82});
  s.type("x");
  s.press(kEnter);
  // Overwrite mode on the new attempt: the 9 replaces the 1.
  s.type("12");
  s.press(kLeft);
  s.press(kLeft);
  s.type("9");
  s.press(kEnter);
  s.screen.moveCursor(10, 10);
  EXPECT_EQ(promptForSingle(s.console, "N :"), 92.0f);
}

TEST(PromptedInputTest, RefusedTextEntry) {
  Scripted s;
  s.type("100,C");
  s.press(kEnter);
  s.type("\"100,C\"");
  s.press(kEnter);
  s.screen.moveCursor(10, 10);
  EXPECT_EQ(promptForText(s.console, "ENTER TEMPERATURE :"), "100,C");
  EXPECT_EQ(s.row(12), "Redo from start" + blanks(65));
}

TEST(PromptedInputTest, RefusalsScrollAtTheBottomOfTheWindow) {
  Scripted s;
  s.type("x");
  s.press(kEnter);
  s.type("3");
  s.press(kEnter);
  s.screen.moveCursor(24, 10);
  EXPECT_EQ(promptForSingle(s.console, "N :"), 3.0f);
  // The window scrolls four times, after the refused entry, the empty row, the message and the
  // second entry, so the first prompt moves from row 24 to row 20. Row 25 lies outside the window
  // and is not touched.
  EXPECT_EQ(s.cells(20, 10, 6), "N :? x");
  EXPECT_EQ(s.row(21), blanks(80));
  EXPECT_EQ(s.row(22), "Redo from start" + blanks(65));
  EXPECT_EQ(s.cells(23, 1, 6), "N :? 3");
  EXPECT_EQ(s.row(24), blanks(80));
  EXPECT_EQ(s.row(25), blanks(80));
  EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{24, 1}));
}

// ---------------------------------------------------------------- the editor on screen

TEST(EditLineTest, EditingShowsTheLineAndPlacesTheCursorAtTheEditPosition) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<KeyPress> keys;
    std::string line;
    // The field starts at column 5, so position 2 is column 7 and position 8, after the tab, is
    // column 13.
    int cursorColumn;
  };
  const std::vector<Case> cases = {
      {"InsertInside", "ABC", {kLeft, kLeft, KeyPress{0, 82}, KeyPress{'X', 0}}, "AXBC", 7},
      {"OverwriteInside", "ABC", {kLeft, kLeft, KeyPress{'X', 0}}, "AXC", 7},
      {"BackspaceAtZero", "ABC", {kHome, kBackspace}, "BC", 5},
      {"RightAtEnd", "ABC", {KeyPress{0, 77}}, "ABC ", 9},
      {"Escape", "ABC", {kEsc}, "", 5},
      {"TabAtThree", "ABC", {KeyPress{9, 0x0F}}, "ABC     ", 13},
  };
  for (const Case& c : cases) {
    // The typed text is shown before the editing keys come.
    std::vector<KeyPress> editing = c.keys;
    editing.push_back(kEnter);
    StagedKeySource source({keysOf(c.typed), keysOf("", editing)});
    Headless s(source);
    s.screen.moveCursor(3, 1);
    s.screen.writeText(std::string(20, '#'));
    s.screen.moveCursor(3, 5);
    Text line = editLine(s.console);
    EXPECT_EQ(line, c.line) << c.name;
    // The shorter old line's cells are blanked; what lay beyond stays.
    std::string expected = std::string(4, '#') + c.line;
    // For Escape the line is empty but three cells were shown: 4 marks, 3 blanks, then 20 - 7 = 13
    // marks.
    std::size_t shownLength = std::max(c.line.size(), c.typed.size());
    expected += blanks(shownLength - c.line.size());
    expected += std::string(20 - std::min<std::size_t>(20, expected.size()), '#');
    EXPECT_EQ(s.cells(3, 1, 20), expected) << c.name;
    EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{3, c.cursorColumn})) << c.name;
  }
}

TEST(EditLineTest, CtrlTTogglesTheKeyLabelLineAndKeepsTheLine) {
  Scripted s;
  s.type("12");
  s.press(kCtrlT);
  s.type("3");
  s.press(kEnter);
  s.screen.moveCursor(10, 10);
  // Ctrl+T is handled inside the edit: editing goes on, and 3 joins the 12 typed before it.
  EXPECT_EQ(editLine(s.console), "123");
  EXPECT_TRUE(s.screen.keyLabelsOn());
  EXPECT_EQ(s.cells(25, 1, 2), "1 ");
  EXPECT_EQ(s.cells(10, 10, 3), "123");
}

TEST(EditLineTest, F1IsSilentAndUpRingsTheBell) {
  Scripted s;
  s.type("1");
  s.press(kF1);
  s.type("2");
  s.press(kEnter);
  s.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(s.console), "12");
  EXPECT_EQ(s.display.bells, 0);

  Scripted t;
  t.type("1");
  t.press(kUp);
  t.type("2");
  t.press(kEnter);
  t.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(t.console), "12");
  EXPECT_EQ(t.display.bells, 1);
}

TEST(EditLineTest, The256thCharacterRingsTheBell) {
  // The first stage is placed when the keys stop coming, so the line holds 255 when B arrives and
  // B alone is refused. With all keys queued at once the outcome differs, as the next test shows.
  StagedKeySource source({keysOf(std::string(255, 'A')), keysOf("B", {kEnter})});
  Headless h(source);
  h.screen.moveCursor(10, 1);
  Text line = editLine(h.console);
  EXPECT_EQ(line, std::string(255, 'A'));
  EXPECT_EQ(h.display.bells, 1);
}

TEST(EditLineTest, TypeAheadThatOverflowsLosesItsWholeBatch) {
  // All 256 keys queued at once: the last batch of 16 would pass 255.
  Scripted s;
  s.type(std::string(256, 'A'));
  s.press(kEnter);
  s.screen.moveCursor(10, 1);
  // Fifteen full batches make 15 * 16 = 240; the sixteenth would make 256 and is dropped whole.
  EXPECT_EQ(editLine(s.console), std::string(240, 'A'));
  EXPECT_EQ(s.display.bells, 1);
}

TEST(EditLineTest, TheFieldWrapsAfterColumn80AndScrollsAtRow24) {
  Scripted s;
  s.screen.moveCursor(1, 1);
  s.screen.writeText("TOP");
  s.screen.moveCursor(24, 70);
  std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";  // 30 characters
  s.type(typed);
  s.press(kEnter);
  EXPECT_EQ(editLine(s.console), typed);
  // Columns 70 to 80 hold 11 characters and the other 19 go to the next row. That row lies below
  // the window, so it scrolls by one and the field's start moves from row 24 to 23.
  EXPECT_EQ(s.cells(23, 70, 11), typed.substr(0, 11));
  EXPECT_EQ(s.cells(24, 1, 19), typed.substr(11));
  EXPECT_EQ(s.cells(24, 20, 61), blanks(61));
  EXPECT_EQ(s.row(1), blanks(80));  // scrolled away
  EXPECT_EQ(s.row(25), blanks(80));
  EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{24, 20}));
}

TEST(EditLineTest, TheFieldMovesUpWithTheScrollForLaterEdits) {
  // Type past the bottom row, then go Home and overwrite: the change lands in
  // the field's first cell, which the scroll moved up a row.
  StagedKeySource source(
      {keysOf(std::string(20, 'A')), keysOf("", {kHome}), keysOf("B", {kEnter})});
  Headless h(source);
  h.screen.moveCursor(24, 70);
  // Home has to find the field's start at row 23, not at row 24 where editing began; B then
  // replaces the first A and leaves the cursor one column on, at 71.
  EXPECT_EQ(editLine(h.console), "B" + std::string(19, 'A'));
  EXPECT_EQ(h.cells(23, 70, 11), "B" + std::string(10, 'A'));
  EXPECT_EQ(h.cells(24, 1, 9), std::string(9, 'A'));
  EXPECT_EQ(h.screen.cursorPosition(), (CursorPosition{23, 71}));
}

TEST(EditLineTest, TheCursorNeverRestsBeyondTheRightEdge) {
  // 80 characters from column 1 of row 24: the edit position lies one past
  // column 80, so a blank goes to column 1 below, the window scrolls and the
  // cursor rests there; Backspace brings it back to column 80 of the row above.
  StagedKeySource source(
      {keysOf(std::string(80, 'A')), keysOf("", {kBackspace}), keysOf("", {kEnter})});
  Headless h(source);
  h.screen.moveCursor(24, 1);
  EXPECT_EQ(editLine(h.console), std::string(79, 'A'));
  EXPECT_EQ(h.row(23), std::string(79, 'A') + " ");
  EXPECT_EQ(h.row(24), blanks(80));
  EXPECT_EQ(h.screen.cursorPosition(), (CursorPosition{23, 80}));
}

TEST(EditLineTest, ACursorPastTheRightEdgeStartsTheFieldOnTheNextRow) {
  Scripted s;
  s.type("7");
  s.press(kEnter);
  s.screen.moveCursor(5, 1);
  s.screen.writeText(std::string(80, '#'));
  // Writing up to column 80 leaves the cursor at 81 without going to the next row; the test rests
  // on this state.
  ASSERT_EQ(s.screen.cursorPosition(), (CursorPosition{5, 81}));
  EXPECT_EQ(editLine(s.console), "7");
  EXPECT_EQ(s.cells(6, 1, 2), "7 ");
  EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{6, 2}));
}

TEST(EditLineTest, TheCursorIsShownOnlyWhileWaiting) {
  // A key source that records the cursor the screen shows whenever the editor waits.
  struct Watching : StagedKeySource {
    using StagedKeySource::StagedKeySource;
    void waitForInput(std::chrono::milliseconds timeout) override {
      // Recorded before the base class moves on to the next stage. The pointer is null until the
      // console exists, because the source has to be built first.
      if (screen != nullptr) seen.push_back(screen->cursorView());
      StagedKeySource::waitForInput(timeout);
    }
    const TextScreen* screen = nullptr;
    std::vector<CursorView> seen;
  };
  // The empty first stage makes the editor wait before any key has come, which gives the view at
  // column 10.
  Watching source({Arrivals{}, keysOf("AB"), keysOf("", {KeyPress{0, 82}}), keysOf("", {kEnter})});
  Headless h(source);
  source.screen = &h.screen;
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(h.console), "AB");
  ASSERT_GE(source.seen.size(), 3u);
  EXPECT_EQ(source.seen[0], (CursorView{CursorShape::normal, 10, 10}));
  EXPECT_EQ(source.seen[1], (CursorView{CursorShape::normal, 10, 12}));
  EXPECT_EQ(source.seen[2], (CursorView{CursorShape::insert, 10, 12}));
  EXPECT_EQ(h.screen.cursorView().shape, CursorShape::hidden);
}

TEST(EditLineTest, EachKeyReachesTheDisplayInOnePaint) {
  // A key source that records, at every wait, how often the display was told
  // to paint since the wait before.
  struct Watching : StagedKeySource {
    using StagedKeySource::StagedKeySource;
    void waitForInput(std::chrono::milliseconds timeout) override {
      if (display != nullptr) {
        paints.push_back(display->changes);
        // Starting again from 0 makes each entry the paints of one stage alone.
        display->changes = 0;
      }
      StagedKeySource::waitForInput(timeout);
    }
    RecordingDisplay* display = nullptr;
    std::vector<int> paints;
  };
  std::string longLine(100, '7');
  // Nine stages need eight waits between them, hence eight entries in paints.
  Watching source({Arrivals{}, keysOf(longLine), keysOf("A"), keysOf("", {kHome}),
                   keysOf("", {KeyPress{0, 83}}), keysOf("", {kUp}), keysOf("", {KeyPress{0, 82}}),
                   keysOf("", {kCtrlT}), keysOf("", {kEnter})});
  Headless h(source);
  source.display = &h.display;
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(h.console), longLine.substr(1) + "A");
  // The first wait follows the start of the field; every later one follows one
  // stage of keys: the type-ahead, a typed character, Home, Delete, the bell,
  // Insert and Ctrl+T.
  ASSERT_EQ(source.paints.size(), 8u);
  // Entry 0 is left out, since it also counts what was painted before the field began.
  for (std::size_t stage = 1; stage < source.paints.size(); ++stage) {
    EXPECT_EQ(source.paints[stage], 1) << "stage " << stage;
  }
  EXPECT_EQ(h.display.bells, 1);
  EXPECT_EQ(h.cells(10, 10, 6), "777777");
}

TEST(EditLineTest, TypeAheadBeforeTheFirstWaitIsShownInOnePaint) {
  Scripted s;
  s.type("123");
  s.press(kLeft);
  s.press(kBackspace);
  s.press(kEnter);
  s.screen.moveCursor(10, 10);
  s.display.changes = 0;
  EXPECT_EQ(editLine(s.console), "13");
  EXPECT_EQ(s.cells(10, 10, 3), "13 ");
  EXPECT_LE(s.display.changes, 2);  // the start of the field, then all the keys
}

// ---------------------------------------------------------------- break and end of input

TEST(EditLineTest, CtrlCStopsWithTheCursorAfterTheText) {
  for (KeyPress breakKey : {kCtrlC, kCtrlBreak}) {
    Scripted s;
    s.type("12");
    s.press(kLeft);  // the cursor inside the text
    s.press(breakKey);
    s.press(KeyPress{'x', 0});
    s.screen.moveCursor(10, 10);
    EXPECT_THROW(promptForSingle(s.console, "N :"), BreakStop);
    // "*Break*" goes at the cursor: right after the text, which stays intact.
    EXPECT_EQ(s.cells(10, 10, 8), "N :? 12 ");
    // "N :? " takes columns 10 to 14 and 12 takes 15 and 16, so the cursor goes from the 2 it
    // stood on to column 17.
    EXPECT_EQ(s.screen.cursorPosition(), (CursorPosition{10, 17}));
  }
}

TEST(EditLineTest, RedirectedOutputGetsTheLineOnceAtTheBreak) {
  Scripted s;
  RecordingStream stream;
  s.screen.printTo(&stream);
  s.type("1X");
  s.press(kBackspace);
  s.type("2");
  s.press(kCtrlC);
  EXPECT_THROW(promptForSingle(s.console, "N :"), BreakStop);
  // The X and its Backspace do not show: the stream gets the line as it stood when the break came,
  // with no line end.
  EXPECT_EQ(stream.bytes, "N :? 12");
}

TEST(EditLineTest, ByteStreamKeys) {
  ByteScriptSource source;
  // The zero byte is added as a char, since inside the literal it would cut the text short. The
  // line feed does nothing, the zero rings the bell, and the carriage return finishes.
  source.addText(std::string("1\n2") + '\0' + "3\r");
  Headless h(source);
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(h.console), "123");
  EXPECT_EQ(h.display.bells, 1);
}

TEST(EditLineTest, EndOfByteStreamIsInputPastEndOfFile) {
  ByteScriptSource source;
  source.addText(std::string("12") + '\x1d');  // Ctrl+]: one place left
  Headless h(source);
  h.screen.moveCursor(10, 10);
  try {
    editLine(h.console);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), ErrorNumber::inputPastEndOfFile);
  }
  EXPECT_EQ(h.cells(10, 10, 2), "12");
  // Code 29 had moved the cursor back to column 11; the end of input puts it behind the text
  // before the error leaves.
  EXPECT_EQ(h.screen.cursorPosition(), (CursorPosition{10, 12}));
  // The report that follows reaches the copies.
  RecordingStream stream;
  h.screen.printTo(&stream);
  h.screen.writeText("Input past end of file");
  EXPECT_EQ(stream.bytes, "Input past end of file");
}

// ---------------------------------------------------------------- pause and printer copy

TEST(EditLineTest, APauseDropsTheKeyThatEndsItAndIgnoresFurtherPauseRequests) {
  Arrivals pause;
  pause.pauseRequests = 1;
  Arrivals endingKeyAndAnotherPause = keysOf("X");
  endingKeyAndAnotherPause.pauseRequests = 1;
  // X ends the pause and is dropped. Were the request that came with it kept, a second pause would
  // start and swallow the 2.
  StagedKeySource source({keysOf("1"), pause, endingKeyAndAnotherPause, keysOf("2", {kEnter})});
  Headless h(source);
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(h.console), "12");
}

TEST(EditLineTest, InsertDuringAPauseIsDroppedAndThePauseGoesOn) {
  Arrivals pause;
  pause.pauseRequests = 1;
  // Insert does not end the pause, X does; had Insert ended it, X would be in the line.
  StagedKeySource source(
      {keysOf("1"), pause, keysOf("", {KeyPress{0, 82}}), keysOf("X"), keysOf("2", {kEnter})});
  Headless h(source);
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(h.console), "12");
}

TEST(EditLineTest, APauseRequestWaitsWhileKeysAreQueued) {
  Arrivals keysAndPause = keysOf("12", {kEnter});
  keysAndPause.pauseRequests = 1;
  // The empty second stage keeps the source from reporting its end; otherwise the take below would
  // give InputEnded, which comes before a pending pause.
  StagedKeySource source({keysAndPause, Arrivals{}});
  Headless h(source);
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(editLine(h.console), "12");
  EXPECT_TRUE(std::holds_alternative<PauseRequested>(h.keyboard.take()));
}

// Records what reaches the printer, and how often it was opened.
struct PrinterLog {
  std::string bytes;
  int opened = 0;
  int closed = 0;
};

class RecordingPrinter : public PrinterDevice {
 public:
  explicit RecordingPrinter(PrinterLog& log) : log_(&log) { log.opened += 1; }
  ~RecordingPrinter() override { log_->closed += 1; }
  void write(std::string_view bytes) override { log_->bytes.append(bytes); }

 private:
  PrinterLog* log_;
};

PrinterOpener recordingOpener(PrinterLog& log) {
  // Each call makes a new device, so opening twice would show as opened == 2; the devices write to
  // the caller's log.
  return [&log] { return std::make_unique<RecordingPrinter>(log); };
}

TEST(PrinterCopyTest, TheFinishedLineIsCopiedOnceAndTheEchoNever) {
  Arrivals copyOn;
  copyOn.printerCopyRequests = 1;
  StagedKeySource source({copyOn, keysOf("1X", {kBackspace}), keysOf("2", {kEnter})});
  Headless h(source);
  PrinterLog log;
  h.console.printerCopy().setOpener(recordingOpener(log));
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(promptForSingle(h.console, "N :"), 12.0f);
  h.screen.printLine("DONE");
  EXPECT_TRUE(h.console.printerCopy().isOn());
  // The prompt is missing because the copy was switched on while the editor was already running,
  // after the prompt had been written.
  EXPECT_EQ(log.bytes, "12\r\nDONE\r\n");
  EXPECT_EQ(h.cells(10, 10, 7), "N :? 12");
}

TEST(PrinterCopyTest, RedirectedOutputGetsThePromptTheLineOnceAndTheLineEnds) {
  StagedKeySource source({Arrivals{}, keysOf("1X", {kBackspace}), keysOf("2", {kEnter})});
  Headless h(source);
  RecordingStream stream;
  h.screen.printTo(&stream);
  h.screen.moveCursor(10, 10);
  EXPECT_EQ(promptForSingle(h.console, "N :"), 12.0f);
  h.screen.printLine("DONE");
  // Unlike the printer above, the stream was attached before the prompt and so receives it as
  // well.
  EXPECT_EQ(stream.bytes, "N :? 12\r\nDONE\r\n");
  EXPECT_EQ(h.cells(10, 10, 3), "12 ") << "the echo stays on the screen";
}

TEST(PrinterCopyTest, SwitchedOffByASecondRequest) {
  Arrivals request;
  request.printerCopyRequests = 1;
  StagedKeySource source({request, keysOf("1", {kEnter}), request, keysOf("2", {kEnter})});
  Headless h(source);
  PrinterLog log;
  h.console.printerCopy().setOpener(recordingOpener(log));
  EXPECT_EQ(promptForSingle(h.console, "A :"), 1.0f);
  EXPECT_EQ(promptForSingle(h.console, "B :"), 2.0f);
  EXPECT_FALSE(h.console.printerCopy().isOn());
  // The second request arrives after the prompt "B :? " has been printed and before 2 is typed, so
  // the prompt is copied and the entry is not.
  EXPECT_EQ(log.bytes, "1\r\nB :? ");
  EXPECT_EQ(log.opened, 1);
  EXPECT_EQ(log.closed, 1);
}

TEST(PrinterCopyTest, OpensThePrinterOnlyWhenSomethingIsPrinted) {
  PrinterLog log;
  PrinterCopy copy(recordingOpener(log));
  TextScreen screen;
  screen.setCopyTap(&copy);
  copy.toggle();
  copy.toggle();
  EXPECT_EQ(log.opened, 0);
  copy.toggle();
  screen.printText("AB");
  screen.newLine();
  EXPECT_EQ(log.bytes, "AB\r\n");
  copy.toggle();
  screen.printText("CD");
  EXPECT_EQ(log.bytes, "AB\r\n");
  EXPECT_EQ(log.opened, 1);
  EXPECT_EQ(log.closed, 1);
}

TEST(PrinterCopyTest, APrinterThatCannotBeOpenedDropsTheCopy) {
  int attempts = 0;
  PrinterCopy copy([&attempts] {
    attempts += 1;
    // An empty pointer tells the copy that there is no printer.
    return std::unique_ptr<PrinterDevice>{};
  });
  TextScreen screen;
  screen.setCopyTap(&copy);
  copy.toggle();
  screen.printLine("AB");
  // The second line checks that the failed opening is not tried again and that the screen still
  // gets its text.
  screen.printLine("CD");
  EXPECT_EQ(attempts, 1);  // one attempt while the copy is on
  EXPECT_EQ(screen.rowText(1).substr(0, 3), "AB ");
  EXPECT_EQ(screen.rowText(2).substr(0, 3), "CD ");
}

}  // namespace
}  // namespace keldrane
