#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "recorded_reports.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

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

struct ScreenCase {
  const char* name;
  const char* menuKey;
  std::vector<std::pair<int, std::string>> instructions;  // fixed lines before the prompts
  std::vector<Entry> entries;
  std::vector<Result> results;
  std::string continuePrompt;  // its blanks show over the frame's "#"
  const char* returnKey;
};

void PrintTo(const ScreenCase& screen, std::ostream* out) {
  *out << screen.name;
}

const std::string kContinueWithBlanks = " HIT ANY KEY TO CONTINUE... ";
const std::string kContinueWithoutTrailingBlank = " HIT ANY KEY TO CONTINUE...";

const std::vector<std::pair<int, std::string>> kTemperatureInstructions = {
    {10, "ENTER TEMPERATURE FOLLOWED "},
    {11, "TYPE OF UNIT YOU ENTERED <C>,<F>,OR <K>"},
    {12, "EXAMPLE : 212F <RETURN>"}};

const ScreenCase kScreens[] = {
    {"Energy",
     "4",
     {},
     {{10, "ENTER PEAK CAPACITOR VOLTAGE :", "1000"}, {12, "ENTER CAPACITANCE IN uF      :", "1"}},
     {{14, "ENERGY STORED IN CAPACITOR = ", " .5", " JOULES"}},
     kContinueWithBlanks,
     "x"},
    {"PlateArea",
     "5",
     {},
     {{10, "ENTER CAPACITANCE IN uF                    :", "1"},
      {12, "ENTER DIELECTRIC THICKNESS IN MILS :", "10"},
      {14, "ENTER DIELECTRIC CONSTANT (k)              :", "4"}},
     {{18, "PLATE AREA IN SQUARE IN =", " 11115.21", ""}},
     kContinueWithBlanks,
     "\r"},
    {"Temperature",
     "7",
     kTemperatureInstructions,
     {{14, "ENTER TEMPERATURE :", "212F"}},
     {{16, "CELSIUS   =", " 100", ""},
      {17, "FARENHEIT =", " 212", ""},
      {18, "KELVIN    =", " 373.15", ""}},
     kContinueWithBlanks,
     "\x1bOP"},  // F1, a two-code key
    {"Reactance",
     "8",
     {},
     {{10, "ENTER CAPACITANCE IN uF :", "1"}, {12, "ENTER FREQUENCY IN Hz   :", "60"}},
     {{14, "REACTANCE IN OHMS       =", " 2652.661", ""}},
     kContinueWithBlanks,
     " "},
    {"Capacitance",
     "9",
     {},
     {{10, "ENTER DIELECTRIC CONSTANT (k)            :", "1"},
      {12, "ENTER PLATE AREA IN SQUARE INCHES        :", "1"},
      {14, "ENTER DIELECTRIC THICKNESS IN MILS       :", "1000"}},
     {{18, "CAPACITANCE IN uF   =", " 2.24917E-07", ""}},
     kContinueWithoutTrailingBlank,
     "\x1b[A"},  // Up
};

const ScreenCase& screenNamed(std::string_view name) {
  for (const ScreenCase& screen : kScreens) {
    if (name == screen.name) return screen;
  }
  throw std::invalid_argument("no screen case " + std::string(name));
}

// The screen after the result: frame, prompts with their entries, results,
// and the continue prompt over the frame's bottom row.
ScreenImage resultScreen(const ScreenCase& screen) {
  ScreenImage image = framedScreen();
  for (const auto& [row, text] : screen.instructions) put(image, row, 10, text);
  for (const Entry& entry : screen.entries)
    put(image, entry.row, 10, entry.prompt + "? " + entry.typed);
  for (const Result& result : screen.results) {
    put(image, result.row, 10, result.label + result.number + " " + result.unit);
  }
  put(image, 23, 20, screen.continuePrompt);
  return image;
}

// How many full rows of "*" the program wrote.
int countRowsOfStars(const std::string& output) {
  const std::string row(80, '*');
  int count = 0;
  for (std::size_t at = output.find(row); at != std::string::npos; at = output.find(row, at + 80)) {
    ++count;
  }
  return count;
}

class CalculationScreen : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(waitForMenu(session)) << session.rawOutput(); }

  // Types each entry once its prompt is waiting.
  void typeEntries(const ScreenCase& screen) {
    for (const Entry& entry : screen.entries) {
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
  session.settle();

  expectScreen(session, resultScreen(screen));
  expectBrightWhiteOnBlack(session);
  EXPECT_FALSE(session.cursor().visible);

  std::size_t outputBeforeKey = session.rawOutput().size();
  session.send(screen.returnKey);
  ASSERT_TRUE(waitForMenu(session)) << session.rawOutput().substr(outputBeforeKey);
  std::string afterKey = session.rawOutput().substr(outputBeforeKey);
  EXPECT_GE(countRowsOfStars(afterKey), 23) << "the wipe's first pass fills rows 1 to 23";
  expectMenu(session);

  // Nothing of the key was left behind: the menu still answers its own keys.
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(FiveScreens, CalculationScreen, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
  const char* name;
  const char* menuKey;
  std::vector<std::pair<int, std::string>> instructions;
  std::vector<Entry> entries;
  std::string message;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

const FaultCase kFaults[] = {
    {"EnergyBeyondTheSingleRange",
     "4",
     {},
     {{10, "ENTER PEAK CAPACITOR VOLTAGE :", "1E+20"}, {12, "ENTER CAPACITANCE IN uF      :", "1"}},
     "Overflow"},
    {"TemperatureBeyondTheSingleRange",
     "7",
     kTemperatureInstructions,
     {{14, "ENTER TEMPERATURE :", "1E39C"}},
     "Overflow"},
    {"TemperatureBeyondTheDoubleRange",
     "7",
     kTemperatureInstructions,
     {{14, "ENTER TEMPERATURE :", "1E400C"}},
     "Overflow"},
    {"TemperatureWithAWrongSuffix",
     "7",
     kTemperatureInstructions,
     {{14, "ENTER TEMPERATURE :", "1.5%C"}},
     "Type mismatch"},
};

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
  const int waitRow = reportRow + 2;
  ASSERT_TRUE(session.waitForText(waitRow, 1, "Hit any key to return to system", 10s))
      << session.rawOutput();
  session.settle();
  const std::string report = session.textAt(reportRow, 1, 79);
  EXPECT_TRUE(std::regex_match(report, std::regex(fault.message + " in module MORVIDAN at address "
                                                                  "[0-9A-F]{4}:[0-9A-F]{4} *")))
      << report;
  EXPECT_EQ(reportLineIn(report), recordedReport(fault.name));
  put(expected, reportRow, 1, report);
  put(expected, waitRow, 1, "Hit any key to return to system");
  expectScreen(session, expected);
  expectBrightWhiteOnBlack(session);
  EXPECT_TRUE(session.running());

  std::optional<int> status = pressUntilExit(session, "x");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 255);
  expectScreen(session, expected);  // the key is not shown
  EXPECT_TRUE(session.cursor().visible);
  EXPECT_EQ(session.cursor().row, waitRow + 1);
  EXPECT_EQ(session.cursor().column, 1);
}

INSTANTIATE_TEST_SUITE_P(InACalculation, RunTimeError, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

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
  for (std::size_t i = 1; i < plateArea.entries.size(); ++i) {
    const Entry& entry = plateArea.entries[i];
    ASSERT_TRUE(session.waitForText(entry.row, 10, entry.prompt + "? ", 10s));
    session.send(entry.typed + "\r");
  }
  ASSERT_TRUE(session.waitForText(23, 20, plateArea.continuePrompt, 10s)) << session.rowText(23);
  session.settle();
  expectScreen(session, resultScreen(plateArea));
}

}  // namespace
}  // namespace keldrane::e2e
