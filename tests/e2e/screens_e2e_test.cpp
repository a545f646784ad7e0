/*
 * Plays the calculation screens and run-time errors listed in a JSON table against the program in
 * an emulated terminal. Each table is loaded once, and each of its items becomes one parameterized
 * test: it picks a menu key, types every entry when its prompt appears, and compares all 25 rows
 * with an image built from the same item. A separate test uses the plate area item to show that a
 * zero entry restarts the questions.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_tables.h"
#include "recorded_reports.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

// One question: the prompt stands at column 10 of the 1-based row, followed by "? " and the typed
// text, which is stored without its Enter.
struct Entry {
  int row;
  std::string prompt;
  std::string typed;
};

struct Result {
  int row;
  std::string label;
  std::string number;  // the display text with its sign position, without the trailing blank
  std::string unit;    // what follows the trailing blank, if anything
};

// The name also becomes the GoogleTest parameter name, so it must be unique and made of letters,
// digits and underscores.
struct ScreenCase {
  std::string name;
  std::string menuKey;
  std::vector<std::pair<int, std::string>> instructions;  // fixed lines before the prompts
  std::vector<Entry> entries;
  std::vector<Result> results;
  std::string continuePrompt;  // its blanks show over the frame's "#"
  std::string returnKey;       // the bytes a terminal sends for it
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the object's bytes.
void PrintTo(const ScreenCase& screen, std::ostream* out) {
  *out << screen.name;
}

// A missing key makes at() throw, so a malformed table stops the load instead of giving empty
// text.
std::vector<std::pair<int, std::string>> instructionsOf(const nlohmann::json& item) {
  std::vector<std::pair<int, std::string>> lines;
  for (const auto& line : item.at("instructions"))
    lines.emplace_back(line.at("row"), line.at("text"));
  return lines;
}

std::vector<Entry> entriesOf(const nlohmann::json& item) {
  std::vector<Entry> entries;
  for (const auto& entry : item.at("entries")) {
    entries.push_back({entry.at("row"), entry.at("prompt"), entry.at("typed")});
  }
  return entries;
}

// The calculation screens of the table in tests/e2e/cases/screens.json.
const std::vector<ScreenCase>& screenCases() {
  // Built on the first call and kept until the process ends, so references handed out by
  // screenNamed stay valid.
  static const std::vector<ScreenCase> kScreens = [] {
    std::vector<ScreenCase> screens;
    const nlohmann::json table = caseTable("screens.json");
    for (const auto& item : table.at("screens")) {
      std::vector<Result> results;
      for (const auto& result : item.at("results")) {
        results.push_back(
            {result.at("row"), result.at("label"), result.at("number"), result.at("unit")});
      }
      screens.push_back({item.at("name"), item.at("menuKey"), instructionsOf(item), entriesOf(item),
                         results, item.at("continuePrompt"), item.at("returnKey").at("bytes")});
    }
    return screens;
  }();
  return kScreens;
}

const ScreenCase& screenNamed(std::string_view name) {
  for (const ScreenCase& screen : screenCases()) {
    if (name == screen.name) return screen;
  }
  throw std::invalid_argument("no screen case " + std::string(name));
}

// The screen after the result: frame, prompts with their entries, results,
// and the continue prompt over the frame's bottom row.
ScreenImage resultScreen(const ScreenCase& screen) {
  // Order matters: each put overwrites what is there, so the frame comes first and the continue
  // prompt last.
  ScreenImage image = framedScreen();
  for (const auto& [row, text] : screen.instructions) put(image, row, 10, text);
  for (const Entry& entry : screen.entries)
    put(image, entry.row, 10, entry.prompt + "? " + entry.typed);
  for (const Result& result : screen.results) {
    // A label "X =", number " .5" and unit "J" give "X = .5 J"; with an empty unit only a blank
    // follows the number.
    put(image, result.row, 10, result.label + result.number + " " + result.unit);
  }
  put(image, 23, 20, screen.continuePrompt);
  return image;
}

// How many full rows of "*" the program wrote.
int countRowsOfStars(const std::string& output) {
  const std::string row(80, '*');
  int count = 0;
  // Stepping by 80 counts separate rows: 160 stars in a run are 2 rows, while steps of 1 would
  // count 81 overlapping matches.
  for (std::size_t at = output.find(row); at != std::string::npos; at = output.find(row, at + 80)) {
    ++count;
  }
  return count;
}

// Every test gets a session of its own, already at the menu; if SetUp fails, GoogleTest skips the
// test body.
class CalculationScreen : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(waitForMenu(session)) << session.rawOutput(); }

  // Types each entry once its prompt is waiting.
  void typeEntries(const ScreenCase& screen) {
    for (const Entry& entry : screen.entries) {
      // A failed ASSERT leaves only this helper; the calling test carries on with its next step.
      ASSERT_TRUE(session.waitForText(entry.row, 10, entry.prompt + "? ", 10s))
          << "row " << entry.row << ": " << session.rowText(entry.row);
      session.send(entry.typed + "\r");
    }
  }

  TerminalSession session;
};

TEST_P(CalculationScreen, ShowsItsResultAndOneKeyBringsBackTheMenu) {
  const ScreenCase& screen = GetParam();
  session.send(screen.menuKey);
  typeEntries(screen);
  ASSERT_TRUE(session.waitForText(23, 20, screen.continuePrompt, 10s)) << session.rowText(23);
  // The prompt can be visible while other output is still on its way; comparing before the output
  // is quiet could catch a half-drawn screen.
  session.settle();

  expectScreen(session, resultScreen(screen));
  expectBrightWhiteOnBlack(session);
  EXPECT_FALSE(session.cursor().visible);

  // The raw output only grows, so its size marks where the reaction to the key begins and keeps
  // earlier rows of stars out of the count.
  std::size_t outputBeforeKey = session.rawOutput().size();
  session.send(screen.returnKey);
  ASSERT_TRUE(waitForMenu(session)) << session.rawOutput().substr(outputBeforeKey);
  std::string afterKey = session.rawOutput().substr(outputBeforeKey);
  EXPECT_GE(countRowsOfStars(afterKey), 23) << "the wipe's first pass fills rows 1 to 23";
  expectMenu(session);

  // Nothing of the key was left behind: the menu still answers its own keys.
  session.send("0");
  // A program that hangs fails here as well, since an empty optional does not equal 0.
  EXPECT_EQ(session.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(FiveScreens, CalculationScreen, ::testing::ValuesIn(screenCases()),
                         [](const auto& info) { return info.param.name; });

// The name does double duty: it names the test and is the key under which recordedReport finds the
// full report line.
struct FaultCase {
  std::string name;
  std::string menuKey;
  std::vector<std::pair<int, std::string>> instructions;
  std::vector<Entry> entries;
  std::string message;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

const std::vector<FaultCase>& faultCases() {
  static const std::vector<FaultCase> kFaults = [] {
    std::vector<FaultCase> faults;
    const nlohmann::json table = caseTable("screens.json");
    for (const auto& item : table.at("faults")) {
      faults.push_back({item.at("name"), item.at("menuKey"), instructionsOf(item), entriesOf(item),
                        item.at("message")});
    }
    return faults;
  }();
  return kFaults;
}

// Unlike CalculationScreen this holds no session; the test body opens its own and waits for the
// menu itself.
class RunTimeError : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RunTimeError, IsReportedAndEndsWith255) {
  const FaultCase& fault = GetParam();
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session)) << session.rawOutput();
  session.send(fault.menuKey);
  ScreenImage expected = framedScreen();
  for (const auto& [row, text] : fault.instructions) put(expected, row, 10, text);
  for (const Entry& entry : fault.entries) {
    ASSERT_TRUE(session.waitForText(entry.row, 10, entry.prompt + "? ", 10s));
    session.send(entry.typed + "\r");
    put(expected, entry.row, 10, entry.prompt + "? " + entry.typed);
  }
  // The Enter left the cursor on the row below the entry; the report's first
  // line end leaves that row empty, and one more empty row precedes the wait.
  const int reportRow = fault.entries.back().row + 2;
  // With the last entry on row 14, the report stands on row 16 and the wait on row 18.
  const int waitRow = reportRow + 2;
  ASSERT_TRUE(session.waitForText(waitRow, 1, "Hit any key to return to system", 10s))
      << session.rawOutput();
  session.settle();
  // Column 80 is left out because the frame's "#" stays there; the pattern below wants only blanks
  // between the report and column 79.
  const std::string report = session.textAt(reportRow, 1, 79);
  EXPECT_TRUE(std::regex_match(report, std::regex(fault.message + " in module MORVIDAN at address "
                                                                  "[0-9A-F]{4}:[0-9A-F]{4} *")))
      << report;
  EXPECT_EQ(reportLineIn(report), recordedReport(fault.name));
  // The report row is copied from the screen itself, so its text is judged by the two checks above
  // and expectScreen covers the other rows.
  put(expected, reportRow, 1, report);
  put(expected, waitRow, 1, "Hit any key to return to system");
  expectScreen(session, expected);
  expectBrightWhiteOnBlack(session);
  // The report alone must not end the program: it stays in the closing wait until a key comes.
  EXPECT_TRUE(session.running());

  std::optional<int> status = pressUntilExit(session, "x");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 255);
  expectScreen(session, expected);  // the key is not shown
  EXPECT_TRUE(session.cursor().visible);
  EXPECT_EQ(session.cursor().row, waitRow + 1);
  EXPECT_EQ(session.cursor().column, 1);
}

INSTANTIATE_TEST_SUITE_P(InACalculation, RunTimeError, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) { return info.param.name; });

// Answers the first round with a zero on row 14, checks that only the first prompt is left on a
// clean frame, then completes a second round with the table's values.
TEST(NonPositiveInput, ClearsTheScreenAndAsksForEveryInputAgain) {
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session)) << session.rawOutput();
  session.send("5");
  const ScreenCase& plateArea = screenNamed("PlateArea");
  for (const Entry& entry : plateArea.entries) {
    ASSERT_TRUE(session.waitForText(entry.row, 10, entry.prompt + "? ", 10s));
    session.send(entry.row == 14 ? "0\r" : entry.typed + "\r");  // k = 0 is not accepted
  }
  // A new attempt: the cleared, framed screen with the first prompt alone.
  ScreenImage fresh = framedScreen();
  put(fresh, 10, 10, plateArea.entries[0].prompt + "? ");
  // Rows 10, 12 and 14 are watched together: the first must have lost its typed answer and the
  // others their prompts, so the old screen cannot satisfy the wait.
  ASSERT_TRUE(session.waitUntil(
      [&] {
        return session.rowText(10) == fresh[9] && session.rowText(12) == fresh[11] &&
               session.rowText(14) == fresh[13];
      },
      10s))
      << session.rowText(10) << "\n"
      << session.rowText(14);
  session.settle();
  expectScreen(session, fresh);
  expectBrightWhiteOnBlack(session);
  EXPECT_TRUE(session.cursor().visible);

  session.send(plateArea.entries[0].typed + "\r");
  // Starts at 1 because the first prompt is already known to be waiting and was answered above.
  for (std::size_t i = 1; i < plateArea.entries.size(); ++i) {
    const Entry& entry = plateArea.entries[i];
    ASSERT_TRUE(session.waitForText(entry.row, 10, entry.prompt + "? ", 10s));
    session.send(entry.typed + "\r");
  }
  ASSERT_TRUE(session.waitForText(23, 20, plateArea.continuePrompt, 10s)) << session.rowText(23);
  session.settle();
  // The finished screen must match an untroubled run, with nothing left of the refused round.
  expectScreen(session, resultScreen(plateArea));
}

}  // namespace
}  // namespace keldrane::e2e
