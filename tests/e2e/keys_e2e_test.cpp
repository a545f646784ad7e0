// Every named key, as each family of terminals sends it, reaches the line
// editor as its PC key: seen in the edited line, the cursor and the bell.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_tables.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

const std::string kVoltagePrompt = "ENTER PEAK CAPACITOR VOLTAGE :? ";
const std::string kCapacitancePrompt = "ENTER CAPACITANCE IN uF      :? ";
constexpr int kPromptRow = 10;
constexpr int kTypingColumn = 10 + 32;  // after the prompt, "?" and a blank
constexpr int kFieldWidth = 24;         // what the checks read of the line from there

constexpr int kBlock = 1;  // libvterm's cursor shapes
constexpr int kUnderline = 2;

// clang-format off
enum class Key {
  backspace, ctrlH, del, left, right, home, end, ctrlLeft, ctrlRight, ctrlEnd, escape, insert,
  tab, ctrlT, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, up, down, pageUp, pageDown,
  ctrlHome, ctrlPageDown, altX, ctrlC, ctrlBreak, pause, printerCopy, enter
};
// clang-format on

const char* keyName(Key key) {
  static const char* const kNames[] = {
      "Backspace", "Ctrl+H",       "Delete",    "Left",      "Right",  "Home",   "End",
      "Ctrl+Left", "Ctrl+Right",   "Ctrl+End",  "Esc",       "Insert", "Tab",    "Ctrl+T",
      "F1",        "F2",           "F3",        "F4",        "F5",     "F6",     "F7",
      "F8",        "F9",           "F10",       "F11",       "F12",    "Up",     "Down",
      "PgUp",      "PgDn",         "Ctrl+Home", "Ctrl+PgDn", "Alt+X",  "Ctrl+C", "Ctrl+Break",
      "pause",     "printer copy", "Enter"};
  return kNames[static_cast<int>(key)];
}

using KeyBytes = std::map<Key, std::string>;

// What one family of terminals sends for each key it has.
struct Family {
  const char* name;
  const char* term;
  bool kitty;  // answers the kitty keyboard query and then speaks that protocol
  KeyBytes keys;

  bool has(Key key) const { return keys.count(key) != 0; }
  const std::string& bytes(Key key) const { return keys.at(key); }
};

void PrintTo(const Family& family, std::ostream* out) {
  *out << family.name;
}

// The keys that xterm and the terminals that follow it send alike.
KeyBytes xtermKeys() {
  return {
      {Key::backspace, "\x7f"},
      {Key::ctrlH, "\x08"},
      {Key::del, "\x1b[3~"},
      {Key::left, "\x1b[D"},
      {Key::right, "\x1b[C"},
      {Key::home, "\x1b[H"},
      {Key::end, "\x1b[F"},
      {Key::ctrlLeft, "\x1b[1;5D"},
      {Key::ctrlRight, "\x1b[1;5C"},
      {Key::ctrlEnd, "\x1b[1;5F"},
      {Key::escape, "\x1b"},
      {Key::insert, "\x1b[2~"},
      {Key::tab, "\t"},
      {Key::ctrlT, "\x14"},
      {Key::f1, "\x1bOP"},
      {Key::f2, "\x1bOQ"},
      {Key::f3, "\x1bOR"},
      {Key::f4, "\x1bOS"},
      {Key::f5, "\x1b[15~"},
      {Key::f6, "\x1b[17~"},
      {Key::f7, "\x1b[18~"},
      {Key::f8, "\x1b[19~"},
      {Key::f9, "\x1b[20~"},
      {Key::f10, "\x1b[21~"},
      {Key::f11, "\x1b[23~"},
      {Key::f12, "\x1b[24~"},
      {Key::up, "\x1b[A"},
      {Key::down, "\x1b[B"},
      {Key::pageUp, "\x1b[5~"},
      {Key::pageDown, "\x1b[6~"},
      {Key::ctrlHome, "\x1b[1;5H"},
      {Key::ctrlPageDown, "\x1b[6;5~"},
      {Key::altX, "\x1bx"},
      {Key::ctrlC, "\x03"},
      {Key::ctrlBreak, "\x1b\x02"},    // Ctrl+Alt+B
      {Key::pause, "\x1b\x13"},        // Ctrl+Alt+S
      {Key::printerCopy, "\x1b\x10"},  // Ctrl+Alt+P
      {Key::enter, "\r"},
  };
}

// A family that sends what another does, except for the keys listed; a key
// listed with nothing is one the family cannot send.
KeyBytes except(KeyBytes keys, const KeyBytes& changes) {
  for (const auto& [key, bytes] : changes) {
    if (bytes.empty()) {
      keys.erase(key);
    } else {
      keys[key] = bytes;
    }
  }
  return keys;
}

// xterm with the cursor keys in application mode.
KeyBytes xtermApplicationKeys() {
  return except(xtermKeys(), {{Key::up, "\x1bOA"},
                              {Key::down, "\x1bOB"},
                              {Key::right, "\x1bOC"},
                              {Key::left, "\x1bOD"},
                              {Key::home, "\x1bOH"},
                              {Key::end, "\x1bOF"}});
}

KeyBytes rxvtKeys() {
  return except(xtermKeys(), {{Key::home, "\x1b[7~"},
                              {Key::end, "\x1b[8~"},
                              {Key::ctrlLeft, "\x1bOd"},
                              {Key::ctrlRight, "\x1bOc"},
                              {Key::ctrlEnd, "\x1b[8^"},
                              {Key::ctrlHome, "\x1b[7^"},
                              {Key::ctrlPageDown, "\x1b[6^"},
                              {Key::f1, "\x1b[11~"},
                              {Key::f2, "\x1b[12~"},
                              {Key::f3, "\x1b[13~"},
                              {Key::f4, "\x1b[14~"}});
}

// The Linux console sends Ctrl with the cursor keys as the keys alone.
KeyBytes linuxConsoleKeys() {
  return except(xtermKeys(), {{Key::home, "\x1b[1~"},
                              {Key::end, "\x1b[4~"},
                              {Key::f1, "\x1b[[A"},
                              {Key::f2, "\x1b[[B"},
                              {Key::f3, "\x1b[[C"},
                              {Key::f4, "\x1b[[D"},
                              {Key::f5, "\x1b[[E"},
                              {Key::ctrlLeft, ""},
                              {Key::ctrlRight, ""},
                              {Key::ctrlEnd, ""},
                              {Key::ctrlHome, ""},
                              {Key::ctrlPageDown, ""}});
}

// tmux and screen: the cursor keys in application mode, Home and End as
// VT220 editing keys, Ctrl with a key in xterm's form.
KeyBytes multiplexerKeys() {
  return except(xtermApplicationKeys(), {{Key::home, "\x1b[1~"}, {Key::end, "\x1b[4~"}});
}

// The kitty keyboard protocol with its first flag: Esc and the keys with
// Ctrl or Alt come as CSI code;modifiers u.
KeyBytes kittyKeys() {
  return except(xtermKeys(), {{Key::ctrlH, "\x1b[104;5u"},
                              {Key::escape, "\x1b[27u"},
                              {Key::ctrlT, "\x1b[116;5u"},
                              {Key::f1, "\x1b[P"},
                              {Key::f2, "\x1b[Q"},
                              {Key::f3, "\x1b[13~"},
                              {Key::f4, "\x1b[S"},
                              {Key::altX, "\x1b[120;3u"},
                              {Key::ctrlC, "\x1b[99;5u"},
                              {Key::ctrlBreak, "\x1b[57362;5u"},    // Ctrl+Pause
                              {Key::pause, "\x1b[57362u"},          // Pause
                              {Key::printerCopy, "\x1b[57361u"}});  // Print Screen
}

const std::vector<Family>& families() {
  static const std::vector<Family> kFamilies = {
      {"Xterm", "xterm-256color", false, xtermKeys()},
      {"XtermAppKeys", "xterm-256color", false, xtermApplicationKeys()},
      {"Rxvt", "rxvt-unicode-256color", false, rxvtKeys()},
      {"LinuxConsole", "linux", false, linuxConsoleKeys()},
      {"TmuxScreen", "screen-256color", false, multiplexerKeys()},
      {"Kitty", "xterm-kitty", true, kittyKeys()},
  };
  return kFamilies;
}

// One thing sent to the program: typed text or a named key.
struct Step {
  Step(const char* typed) : text(typed) {}  // NOLINT: tables read better without a wrapper
  Step(Key named) : key(named) {}           // NOLINT
  std::string text;
  std::optional<Key> key;
};

std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// The line as the field shows it, blanks after it.
std::string field(const std::string& line) {
  return line + blanks(kFieldWidth - static_cast<int>(line.size()));
}

// A session of one family at the energy screen's first prompt.
class KeysTest {
 protected:
  void openPrompt(const Family& family, SessionOptions options = {}) {
    family_ = &family;
    options.environment["TERM"] = family.term;
    options.answerKittyQuery = family.kitty;
    session_.emplace(options);
    ASSERT_TRUE(waitForMenu(*session_)) << session_->rawOutput();
    session_->send("4");
    ASSERT_TRUE(session_->waitForText(kPromptRow, 10, kVoltagePrompt, 10s))
        << session_->rawOutput();
    ASSERT_TRUE(waitForCursorAt(kTypingColumn));
    bellsAtPrompt_ = session_->bellCount();
  }

  // Sends each step in a write of its own and lets the screen come to rest
  // after it, so that Esc alone outlasts its timeout and a pause is pending
  // before the next key comes.
  void press(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      session_->send(step.key ? family_->bytes(*step.key) : step.text);
      session_->settle(60ms);
    }
  }

  bool waitForCursorAt(int column, int row = kPromptRow) {
    return session_->waitUntil([&] {
      CursorState cursor = session_->cursor();
      return cursor.visible && cursor.row == row && cursor.column == column;
    });
  }

  std::string shownField() const {
    return session_->textAt(kPromptRow, kTypingColumn, kFieldWidth);
  }
  int bellsSincePrompt() const { return session_->bellCount() - bellsAtPrompt_; }

  std::optional<TerminalSession> session_;
  const Family* family_ = nullptr;
  int bellsAtPrompt_ = 0;
};

// ---------------------------------------------------------------------------
// Editing keys: what the line and the cursor show afterwards.

struct EditCase {
  std::string name;
  std::vector<Step> steps;
  std::string line;  // the line shown from the typing column
  int position;      // the edit position, counted from the typing column
};

Key keyNamed(const std::string& name) {
  for (int key = 0; key <= static_cast<int>(Key::enter); ++key) {
    if (name == keyName(static_cast<Key>(key))) return static_cast<Key>(key);
  }
  throw std::invalid_argument("no key named " + name);
}

// The table in tests/e2e/cases/editing_keys.json: typed text and named keys.
const std::vector<EditCase>& editCases() {
  static const std::vector<EditCase> kCases = [] {
    std::vector<EditCase> cases;
    const nlohmann::json table = caseTable("editing_keys.json");
    for (const auto& item : table.at("cases")) {
      std::vector<Step> steps;
      for (const auto& step : item.at("steps")) {
        if (step.is_string()) {
          steps.emplace_back(step.get<std::string>().c_str());
        } else {
          steps.emplace_back(keyNamed(step.at("key")));
        }
      }
      cases.push_back({item.at("name"), steps, item.at("line"), item.at("position")});
    }
    return cases;
  }();
  return kCases;
}

struct EditParam {
  const Family* family;
  const EditCase* edit;
};

void PrintTo(const EditParam& param, std::ostream* out) {
  *out << param.family->name << "/" << param.edit->name;
}

bool familyHasAll(const Family& family, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.key && !family.has(*step.key)) return false;
  }
  return true;
}

// Every case with every family that has all of its keys.
std::vector<EditParam> editParams() {
  std::vector<EditParam> params;
  for (const Family& family : families()) {
    for (const EditCase& edit : editCases()) {
      if (familyHasAll(family, edit.steps)) params.push_back({&family, &edit});
    }
  }
  return params;
}

class EditingKey : public KeysTest, public ::testing::TestWithParam<EditParam> {};

TEST_P(EditingKey, ActsAsThePcKey) {
  const auto& [family, edit] = GetParam();
  ASSERT_NO_FATAL_FAILURE(openPrompt(*family));
  press(edit->steps);
  const int column = kTypingColumn + edit->position;
  EXPECT_TRUE(waitForCursorAt(column))
      << "cursor at " << session_->cursor().row << ", " << session_->cursor().column
      << "; expected column " << column;
  // A last key that leaves the cursor where it was (Backspace at the start)
  // may still be on its way when the cursor is in place.
  session_->waitUntil([&] { return shownField() == field(edit->line); });
  EXPECT_EQ(shownField(), field(edit->line));
  EXPECT_EQ(session_->textAt(kPromptRow, 10, 32), kVoltagePrompt);
  EXPECT_EQ(bellsSincePrompt(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, EditingKey, ::testing::ValuesIn(editParams()),
                         [](const auto& info) {
                           return std::string(info.param.family->name) + "_" +
                                  info.param.edit->name;
                         });

// ---------------------------------------------------------------------------
// Keys checked one after another in one session of each family.

class FamilyKeys : public KeysTest, public ::testing::TestWithParam<Family> {};

std::string familyName(const ::testing::TestParamInfo<Family>& info) {
  return info.param.name;
}

TEST_P(FamilyKeys, FunctionKeysDoNothingSilently) {
  ASSERT_NO_FATAL_FAILURE(openPrompt(GetParam()));
  press({"AB"});
  for (Key key : {Key::f1, Key::f2, Key::f3, Key::f4, Key::f5, Key::f6, Key::f7, Key::f8, Key::f9,
                  Key::f10, Key::f11, Key::f12}) {
    press({key});
    EXPECT_EQ(bellsSincePrompt(), 0) << keyName(key);
    EXPECT_EQ(shownField(), field("AB")) << keyName(key);
    EXPECT_EQ(session_->cursor().column, kTypingColumn + 2) << keyName(key);
  }
  press({"X"});
  EXPECT_EQ(shownField(), field("ABX")) << "the edit position stayed";
}

TEST_P(FamilyKeys, KeysWithoutAMeaningSoundTheBellAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(openPrompt(GetParam()));
  press({"ABC", Key::left});
  int expectedBells = 0;
  for (Key key : {Key::up, Key::down, Key::pageUp, Key::pageDown, Key::ctrlHome, Key::ctrlPageDown,
                  Key::altX}) {
    if (!family_->has(key)) continue;
    press({key});
    ++expectedBells;
    EXPECT_EQ(bellsSincePrompt(), expectedBells) << keyName(key);
    EXPECT_EQ(shownField(), field("ABC")) << keyName(key);
    EXPECT_TRUE(waitForCursorAt(kTypingColumn + 2)) << keyName(key);
  }
  press({"X"});
  EXPECT_EQ(shownField(), field("ABX")) << "the edit position stayed";
}

TEST_P(FamilyKeys, InsertSwitchesBetweenBlockAndUnderlineCursor) {
  ASSERT_NO_FATAL_FAILURE(openPrompt(GetParam()));
  EXPECT_EQ(session_->cursor().shape, kUnderline) << "overwrite mode at the start";
  press({Key::insert});
  EXPECT_TRUE(session_->waitUntil([&] { return session_->cursor().shape == kBlock; }));
  EXPECT_TRUE(session_->cursor().visible);
  press({Key::insert});
  EXPECT_TRUE(session_->waitUntil([&] { return session_->cursor().shape == kUnderline; }));
  EXPECT_TRUE(waitForCursorAt(kTypingColumn));
}

TEST_P(FamilyKeys, CtrlTShowsAndHidesTheKeyLabelLine) {
  ASSERT_NO_FATAL_FAILURE(openPrompt(GetParam()));
  press({"12", Key::left});
  EXPECT_EQ(session_->rowText(25), blanks(80));
  press({Key::ctrlT});
  std::string labels;
  for (int key = 1; key <= 10; ++key) {
    std::string number = std::to_string(key);
    labels += number + blanks(8 - static_cast<int>(number.size()));
  }
  EXPECT_EQ(session_->rowText(25), labels);
  EXPECT_EQ(session_->textAt(25, 1, 1), "1");
  EXPECT_EQ(session_->textAt(25, 73, 2), "10");
  EXPECT_EQ(shownField(), field("12"));
  EXPECT_TRUE(waitForCursorAt(kTypingColumn + 1)) << "the cursor stays";
  EXPECT_EQ(bellsSincePrompt(), 0);

  press({Key::ctrlT});
  EXPECT_EQ(session_->rowText(25), blanks(80));
  EXPECT_TRUE(waitForCursorAt(kTypingColumn + 1));
  press({"3"});
  EXPECT_EQ(shownField(), field("13")) << "the edit position stayed";
}

TEST_P(FamilyKeys, EnterAcceptsTheLineAndTheSecondPromptFollows) {
  ASSERT_NO_FATAL_FAILURE(openPrompt(GetParam()));
  press({"1000", Key::home, Key::enter});
  ASSERT_TRUE(session_->waitForText(12, 10, kCapacitancePrompt, 10s)) << session_->rowText(12);
  EXPECT_TRUE(waitForCursorAt(kTypingColumn, 12));
  EXPECT_EQ(shownField(), field("1000"));
  press({"1", Key::enter});
  EXPECT_TRUE(session_->waitForText(14, 10, "ENERGY STORED IN CAPACITOR =  .5  JOULES", 10s))
      << session_->rowText(14);
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, FamilyKeys, ::testing::ValuesIn(families()), familyName);

// ---------------------------------------------------------------------------
// The two break keys end the program from the prompt.

struct BreakParam {
  const Family* family;
  Key key;
};

void PrintTo(const BreakParam& param, std::ostream* out) {
  *out << param.family->name << "/" << keyName(param.key);
}

std::vector<BreakParam> breakParams() {
  std::vector<BreakParam> params;
  for (const Family& family : families()) {
    params.push_back({&family, Key::ctrlC});
    params.push_back({&family, Key::ctrlBreak});
  }
  return params;
}

class BreakKey : public KeysTest, public ::testing::TestWithParam<BreakParam> {};

TEST_P(BreakKey, WritesBreakAfterTheTextAndEndsWith0) {
  const auto& [family, key] = GetParam();
  ASSERT_NO_FATAL_FAILURE(openPrompt(*family));
  press({"12", Key::left, key});
  ASSERT_TRUE(session_->waitForText(kPromptRow, kTypingColumn, "12*Break*", 10s))
      << session_->rowText(kPromptRow);
  EXPECT_EQ(shownField(), field("12*Break*"));
  EXPECT_TRUE(session_->running());
  std::optional<int> status = pressUntilExit(*session_, "y");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);

  // The kitty protocol is switched on only when the terminal answered its
  // query, and off again at the end: the terminal host's own exchange.
  if (!terminalHostUnderTest()) return;
  const std::string& output = session_->rawOutput();
  EXPECT_EQ(output.find("\x1b[?u\x1b[6n"), 0u) << "the queries come first";
  EXPECT_EQ(output.find("\x1b[>1u") != std::string::npos, family->kitty);
  std::size_t off = output.rfind("\x1b[<u");
  EXPECT_EQ(off != std::string::npos, family->kitty);
  if (family->kitty) {
    EXPECT_GT(off, output.find("*Break*"));
  }
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, BreakKey, ::testing::ValuesIn(breakParams()),
                         [](const auto& info) {
                           return std::string(info.param.family->name) + "_" +
                                  (info.param.key == Key::ctrlC ? "CtrlC" : "CtrlBreak");
                         });

// ---------------------------------------------------------------------------
// At the menu these keys are no choice: the menu stays as it was.

class MenuKeys : public ::testing::TestWithParam<Family> {
 protected:
  void start() {
    SessionOptions options;
    options.environment["TERM"] = GetParam().term;
    options.environment["KELDRANE_PRINTER"] = "/dev/null";
    options.answerKittyQuery = GetParam().kitty;
    session.emplace(options);
    ASSERT_TRUE(waitForMenu(*session)) << session->rawOutput();
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int row = 1; row <= 25; ++row) all.push_back(session->rowText(row));
    return all;
  }

  void send(Key key) {
    session->send(GetParam().bytes(key));
    session->settle(60ms);
  }

  std::optional<TerminalSession> session;
};

TEST_P(MenuKeys, FunctionKeysArrowsAndHostKeysChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::string> menu = rows();
  const int bells = session->bellCount();
  for (Key key :
       {Key::f1, Key::up, Key::down, Key::left, Key::right, Key::ctrlBreak, Key::printerCopy}) {
    send(key);
    EXPECT_EQ(rows(), menu) << keyName(key);
    EXPECT_EQ(session->bellCount(), bells) << keyName(key);
    EXPECT_FALSE(session->cursor().visible) << keyName(key);
  }
  // The break read at the menu has no effect on the prompt.
  session->send("4");
  ASSERT_TRUE(session->waitForText(kPromptRow, 10, kVoltagePrompt, 10s));
  session->settle(60ms);
  session->send("12");
  EXPECT_TRUE(session->waitForText(kPromptRow, kTypingColumn, "12 "));
  EXPECT_TRUE(session->running());
}

// The pause pressed at the menu waits for the next prompt, whose first key
// ends it.
TEST_P(MenuKeys, APausePressedAtTheMenuIsActedOnAtThePrompt) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::string> menu = rows();
  send(Key::pause);
  EXPECT_EQ(rows(), menu);
  session->send("4");
  ASSERT_TRUE(session->waitForText(kPromptRow, 10, kVoltagePrompt, 10s));
  session->settle(60ms);
  for (const char* key : {"5", "1", "2"}) {
    session->send(key);
    session->settle(60ms);
  }
  EXPECT_EQ(session->textAt(kPromptRow, kTypingColumn, 3), "12 ");
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, MenuKeys, ::testing::ValuesIn(families()), familyName);

}  // namespace
}  // namespace keldrane::e2e
