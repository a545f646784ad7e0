#include "app/screens.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/calculator_screen.h"
#include "console/console.h"
#include "headless_host.h"
#include "input/keyboard.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "screen/text_screen.h"
#include "support/script_key_source.h"
#include "support/staging_key_source.h"

namespace keldrane {
namespace {

constexpr KeyPress kEnter{13, 28};
constexpr KeyPress kLetterX{'x', 45};
constexpr KeyPress kF1{0, 59};

using ScreenFunction = void (*)(Console&);

// A headless console: typed lines and keys in, the screen model's cells out.
class ScreenRun {
 public:
  ScreenRun& type(const Text& line) {
    keys_.addText(line);
    keys_.add(kEnter);
    return *this;
  }
  ScreenRun& typeAll(const std::vector<Text>& lines) {
    for (const Text& line : lines) type(line);
    return *this;
  }
  ScreenRun& press(KeyPress key) {
    keys_.add(key);
    return *this;
  }

  void run(ScreenFunction screenFunction) { screenFunction(console_); }

  Text row(int number) const { return screen_.rowText(number); }
  CursorPosition cursor() const { return screen_.cursorPosition(); }
  bool allKeysUsed() { return std::holds_alternative<InputEnded>(keyboard_.take()); }
  KeyText nextKey() { return keyboard_.pollKey(); }

 private:
  HeadlessHost host_;
  ScriptKeySource& keys_ = host_.script;
  Console console_{host_};
  TextScreen& screen_ = console_.screen();
  Keyboard& keyboard_ = console_.keyboard();
};

// The 25 rows of an empty framed screen, to write expected texts over.
class ExpectedScreen {
 public:
  ExpectedScreen() : rows_(TextScreen::kHeight, Text(TextScreen::kWidth, ' ')) {
    rows_[0] = Text(TextScreen::kWidth, '#');
    rows_[22] = Text(TextScreen::kWidth, '#');
    for (int row = 2; row <= 22; ++row) {
      rows_[static_cast<std::size_t>(row - 1)].front() = '#';
      rows_[static_cast<std::size_t>(row - 1)].back() = '#';
    }
  }
  ExpectedScreen& at(int row, int column, const Text& text) {
    rows_[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1),
                                                     text.size(), text);
    return *this;
  }
  const Text& row(int number) const { return rows_[static_cast<std::size_t>(number - 1)]; }

 private:
  std::vector<Text> rows_;
};

void expectScreen(ScreenRun& run, const ExpectedScreen& expected) {
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    EXPECT_EQ(run.row(row), expected.row(row)) << "row " << row;
  }
}

// How a numeric screen looks, written as it shows on the screen: each text
// at its row and column, the entries where the prompts leave them (column 10,
// plus the prompt, "?" and a blank).
struct Placed {
  int row;
  int column;
  Text text;
};

struct NumericScreen {
  const char* name;
  ScreenFunction run;
  std::vector<Placed> prompts;                   // the prompts with "? " and the continue prompt
  std::vector<std::pair<int, int>> entryPlaces;  // row, column of each entry
  int resultRow;                                 // from column 10
  CursorPosition cursorAtEnd;
};

const NumericScreen kEnergy{"Energy",
                            EnergyScreen,
                            {{10, 10, "ENTER PEAK CAPACITOR VOLTAGE :? "},
                             {12, 10, "ENTER CAPACITANCE IN uF      :? "},
                             {23, 20, " HIT ANY KEY TO CONTINUE... "}},
                            {{10, 42}, {12, 42}},
                            14,
                            {24, 1}};

// The continue prompt does not end its line: the cursor stays after it.
const NumericScreen kReactance{"Reactance",
                               ReactanceScreen,
                               {{10, 10, "ENTER CAPACITANCE IN uF :? "},
                                {12, 10, "ENTER FREQUENCY IN Hz   :? "},
                                {23, 20, " HIT ANY KEY TO CONTINUE... "}},
                               {{10, 37}, {12, 37}},
                               14,
                               {23, 48}};

// The three prompts are 42 characters; the continue prompt has no trailing blank.
const NumericScreen kCapacitance{"Capacitance",
                                 CapacitanceScreen,
                                 {{10, 10, "ENTER DIELECTRIC CONSTANT (k)            :? "},
                                  {12, 10, "ENTER PLATE AREA IN SQUARE INCHES        :? "},
                                  {14, 10, "ENTER DIELECTRIC THICKNESS IN MILS       :? "},
                                  {23, 20, " HIT ANY KEY TO CONTINUE..."}},
                                 {{10, 54}, {12, 54}, {14, 54}},
                                 18,
                                 {24, 1}};

// The first and third prompts are 44 characters, the second 36.
const NumericScreen kPlateArea{"PlateArea",
                               PlateAreaScreen,
                               {{10, 10, "ENTER CAPACITANCE IN uF                    :? "},
                                {12, 10, "ENTER DIELECTRIC THICKNESS IN MILS :? "},
                                {14, 10, "ENTER DIELECTRIC CONSTANT (k)              :? "},
                                {23, 20, " HIT ANY KEY TO CONTINUE... "}},
                               {{10, 56}, {12, 48}, {14, 56}},
                               18,
                               {24, 1}};

ExpectedScreen expectedNumericScreen(const NumericScreen& screen, const std::vector<Text>& entries,
                                     const Text& resultRow) {
  ExpectedScreen expected;
  for (const Placed& prompt : screen.prompts) expected.at(prompt.row, prompt.column, prompt.text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    expected.at(screen.entryPlaces[i].first, screen.entryPlaces[i].second, entries[i]);
  }
  expected.at(screen.resultRow, 10, resultRow);
  return expected;
}

// The entries and the result row as it shows from column 10: the label, the
// number with its sign position and trailing blank, and what follows.
struct NumericCase {
  const NumericScreen* screen;
  std::vector<Text> entries;
  Text resultRow;
};

// A ctest name from an entry: letters and digits as they are, the rest spelt.
std::string nameOf(const Text& entry) {
  if (entry.empty()) return "Empty";
  std::string name;
  for (char c : entry) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else {
      name += c == '-' ? "Minus" : c == '&' ? "Amp" : "_";
    }
  }
  return name;
}

std::ostream& operator<<(std::ostream& out, const NumericCase& c) {
  out << c.screen->name;
  for (const Text& entry : c.entries) out << " " << entry;
  return out;
}

class NumericScreenTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericScreenTest, ShowsTheResultOnTheFramedScreen) {
  const NumericCase& c = GetParam();
  ScreenRun run;
  run.typeAll(c.entries).press(kLetterX);
  run.run(c.screen->run);
  expectScreen(run, expectedNumericScreen(*c.screen, c.entries, c.resultRow));
  EXPECT_EQ(run.cursor(), c.screen->cursorAtEnd);
  EXPECT_TRUE(run.allKeysUsed());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, NumericScreenTest,
    ::testing::Values(
        NumericCase{&kEnergy, {"1000", "1"}, "ENERGY STORED IN CAPACITOR =  .5  JOULES"},
        NumericCase{&kEnergy, {"300", "0.1"}, "ENERGY STORED IN CAPACITOR =  .0045  JOULES"},
        NumericCase{&kEnergy, {"15000", "0.05"}, "ENERGY STORED IN CAPACITOR =  5.625  JOULES"},
        // the square is exactly 9
        NumericCase{&kEnergy, {"3", "2000000"}, "ENERGY STORED IN CAPACITOR =  9  JOULES"},
        NumericCase{&kEnergy, {"1E+19", "1"}, "ENERGY STORED IN CAPACITOR =  5E+31  JOULES"},
        NumericCase{&kReactance, {"1", "60"}, "REACTANCE IN OHMS       = 2652.661 "},
        NumericCase{&kReactance, {"0.01", "100000"}, "REACTANCE IN OHMS       = 159.1596 "},
        NumericCase{&kReactance, {"1E-06", "1E-06"}, "REACTANCE IN OHMS       = 1.591596E+17 "},
        NumericCase{&kCapacitance, {"1", "1", "1000"}, "CAPACITANCE IN uF   = 2.24917E-07 "},
        NumericCase{&kPlateArea, {"1", "10", "4"}, "PLATE AREA IN SQUARE IN = 11115.21 "},
        // Entries whose last digit shows that every assignment is rounded
        // to a Single: one unrounded expression gives a neighbouring digit.
        NumericCase{
            &kEnergy, {"7.6655E1", "32.0208E2"}, "ENERGY STORED IN CAPACITOR =  9.407693  JOULES"},
        NumericCase{&kReactance, {"85.7854E2", "73.1651E0"}, "REACTANCE IN OHMS       = .2535804 "},
        NumericCase{&kCapacitance,
                    {"84.6213E0", "89.7178E0", "55.0691E1"},
                    "CAPACITANCE IN uF   = 3.100792E-03 "},
        NumericCase{&kPlateArea,
                    {"67.3575E2", "10.4678E-2", "49.4826E-2"},
                    "PLATE AREA IN SQUARE IN = 6335291 "}),
    [](const auto& info) { return info.param.screen->name + std::to_string(info.index); });

// Every input position, zero or negative, sends the screen back to its first
// prompt on a cleared screen; only the attempt after it counts.
struct RetryCase {
  const NumericScreen* screen;
  std::vector<Text> valid;
  Text resultRow;
};

void PrintTo(const RetryCase& c, std::ostream* out) {
  *out << c.screen->name;
}

class NonPositiveInputTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(NonPositiveInputTest, AsksEveryPromptAgain) {
  const RetryCase& c = GetParam();
  for (std::size_t position = 0; position < c.valid.size(); ++position) {
    for (const Text& bad : {Text("0"), Text("-1"), Text("-0.5E-3")}) {
      std::vector<Text> attempt = c.valid;
      attempt[position] = bad;
      ScreenRun run;
      run.typeAll(attempt).typeAll(c.valid).press(kLetterX);
      run.run(c.screen->run);
      SCOPED_TRACE(std::string(c.screen->name) + " input " + std::to_string(position + 1) + " " +
                   bad);
      expectScreen(run, expectedNumericScreen(*c.screen, c.valid, c.resultRow));
      EXPECT_TRUE(run.allKeysUsed());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, NonPositiveInputTest,
    ::testing::Values(
        RetryCase{&kEnergy, {"1000", "1"}, "ENERGY STORED IN CAPACITOR =  .5  JOULES"},
        RetryCase{&kReactance, {"1", "60"}, "REACTANCE IN OHMS       = 2652.661 "},
        RetryCase{&kCapacitance, {"1", "1", "1000"}, "CAPACITANCE IN uF   = 2.24917E-07 "},
        RetryCase{&kPlateArea, {"1", "10", "4"}, "PLATE AREA IN SQUARE IN = 11115.21 "}),
    [](const auto& info) { return Text(info.param.screen->name); });

TEST(NonPositiveInput, SeveralFailedAttemptsInARow) {
  ScreenRun run;
  run.typeAll({"0", "1", "1000", "-1", "-5", "-5", "1000", "1"}).press(kLetterX);
  run.run(EnergyScreen);
  expectScreen(run, expectedNumericScreen(kEnergy, {"1000", "1"},
                                          "ENERGY STORED IN CAPACITOR =  .5  JOULES"));
  EXPECT_TRUE(run.allKeysUsed());
}

TEST(RefusedEntry, TheNextPromptStillStartsAtItsOwnRow) {
  ScreenRun run;
  run.typeAll({"12abc", "1000", "1"}).press(kLetterX);
  run.run(EnergyScreen);
  ExpectedScreen expected;
  expected.at(10, 10, "ENTER PEAK CAPACITOR VOLTAGE :? 12abc")
      .at(12, 1, "Redo from start")
      .at(13, 1, "ENTER PEAK CAPACITOR VOLTAGE :? 1000")
      .at(12, 10, "ENTER CAPACITANCE IN uF      :? 1")
      .at(14, 10, "ENERGY STORED IN CAPACITOR =  .5  JOULES")
      .at(23, 20, " HIT ANY KEY TO CONTINUE... ");
  expectScreen(run, expected);
}

// The continue prompt: any key returns, one key only is taken, and without a
// key the screen does not return.

TEST(ContinuePrompt, AnyKeyReturnsAndOnlyThatKeyIsTaken) {
  for (KeyPress key : {kLetterX, kEnter, kF1}) {
    ScreenRun run;
    run.typeAll({"1", "60"}).press(key).press(KeyPress{'4', 5});
    run.run(ReactanceScreen);
    EXPECT_EQ(run.nextKey(), "4") << "after key " << int(key.character);
    EXPECT_TRUE(run.allKeysUsed());
  }
}

TEST(ContinuePrompt, WaitsForAKey) {
  ScreenRun run;
  run.typeAll({"1000", "1"});
  // With the script used up, the next poll ends the program, which proves the
  // screen was still polling.
  EXPECT_THROW(run.run(EnergyScreen), ProgramEnd);
  EXPECT_EQ(run.row(23).substr(19, 28), " HIT ANY KEY TO CONTINUE... ");
}

// A source that has a key only after it has been waited on three times, and
// notes how often it was asked in between.
class LateKeySource : public StagingKeySource {
 public:
  Arrivals staged() override {
    ++collects;
    Arrivals arrivals;
    if ((waits >= 3 || collects > 1000) && !delivered) {
      arrivals.keys.push_back(kLetterX);
      delivered = true;
    }
    return arrivals;
  }
  void waitForInput(std::chrono::milliseconds) override { ++waits; }
  bool atEnd() const override { return false; }

  int collects = 0;
  int waits = 0;
  bool delivered = false;
};

TEST(WaitForAnyKey, BlocksOnTheKeyboardBetweenEmptyPolls) {
  LateKeySource source;
  HeadlessHost host(source);
  Console console(host);
  Keyboard& keyboard = console.keyboard();
  waitForAnyKey(console);
  EXPECT_TRUE(source.delivered);
  EXPECT_EQ(source.waits, 3);
  EXPECT_LE(source.collects, 8);  // a busy loop would have polled a thousand times
  EXPECT_FALSE(std::holds_alternative<KeyPress>(keyboard.take()));
}

// Temperature conversion.

ExpectedScreen expectedTemperatureScreen(const Text& entry, const Text& cel, const Text& fah,
                                         const Text& kel) {
  ExpectedScreen expected;
  expected.at(10, 10, "ENTER TEMPERATURE FOLLOWED ")
      .at(11, 10, "TYPE OF UNIT YOU ENTERED <C>,<F>,OR <K>")
      .at(12, 10, "EXAMPLE : 212F <RETURN>")
      .at(14, 10, "ENTER TEMPERATURE :? " + entry)
      .at(16, 10, "CELSIUS   =" + cel + " ")
      .at(17, 10, "FARENHEIT =" + fah + " ")
      .at(18, 10, "KELVIN    =" + kel + " ")
      .at(23, 20, " HIT ANY KEY TO CONTINUE... ");
  return expected;
}

struct TemperatureCase {
  Text entry;
  Text cel;
  Text fah;
  Text kel;
};

std::ostream& operator<<(std::ostream& out, const TemperatureCase& c) {
  return out << c.entry;
}

class TemperatureTest : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(TemperatureTest, ShowsTheThreeScales) {
  const TemperatureCase& c = GetParam();
  ScreenRun run;
  run.type(c.entry).press(kLetterX);
  run.run(TemperatureScreen);
  expectScreen(run, expectedTemperatureScreen(c.entry, c.cel, c.fah, c.kel));
  EXPECT_EQ(run.cursor(), (CursorPosition{24, 1}));
  EXPECT_TRUE(run.allKeysUsed());
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, TemperatureTest,
    ::testing::Values(TemperatureCase{"212F", " 100", " 212", " 373.15"},
                      TemperatureCase{"100C", " 100", " 212", " 373.15"},
                      TemperatureCase{"1E2C", " 100", " 212", " 373.15"},
                      TemperatureCase{"300K", " 26.85001", " 80.33001", " 300"},
                      TemperatureCase{"0C", " 0", " 32", " 273.15"},  // the bound itself
                      TemperatureCase{"32F", " 0", " 32", " 273.15"},
                      TemperatureCase{"273.15K", " 0", " 32", " 273.15"},
                      TemperatureCase{"&HFFC", " 4092", " 7397.6", " 4365.15"},
                      // Cel and Fah are stored before Kel and Fah are computed from them.
                      TemperatureCase{"138.0750E0F", " 58.93056", " 138.075", " 332.0806"},
                      TemperatureCase{"415.4187E1K", " 3881.037", " 7017.867", " 4154.187"},
                      // A unit alone reads as 0 degrees, which is not below freezing.
                      TemperatureCase{"C", " 0", " 32", " 273.15"}),
    [](const auto& info) { return nameOf(info.param.entry); });

class RejectedTemperatureTest : public ::testing::TestWithParam<Text> {};

TEST_P(RejectedTemperatureTest, IsAskedForAgainOnAFreshScreen) {
  ScreenRun run;
  run.type(GetParam()).type("212F").press(kLetterX);
  run.run(TemperatureScreen);
  expectScreen(run, expectedTemperatureScreen("212F", " 100", " 212", " 373.15"));
  EXPECT_TRUE(run.allKeysUsed());
}

INSTANTIATE_TEST_SUITE_P(BelowFreezingOrNoUnit, RejectedTemperatureTest,
                         ::testing::Values("-40C", "-40F", "250K", "273.1K", "100c", "100", "",
                                           "100 C X"),
                         [](const auto& info) { return nameOf(info.param); });

TEST(Temperature, ManyRejectedEntriesInARow) {
  ScreenRun run;
  run.typeAll({"-40C", "100", "250K", "100k", "300K"}).press(kLetterX);
  run.run(TemperatureScreen);
  expectScreen(run, expectedTemperatureScreen("300K", " 26.85001", " 80.33001", " 300"));
  EXPECT_TRUE(run.allKeysUsed());
}

// Faults that end the program escape the screen as run-time errors, before any
// result is shown.

struct FaultCase {
  const char* name;
  ScreenFunction screen;
  std::vector<Text> entries;
  int errorNumber;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
  return out << c.name;
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, RaisesTheRunTimeError) {
  const FaultCase& c = GetParam();
  ScreenRun run;
  run.typeAll(c.entries).press(kLetterX);
  try {
    run.run(c.screen);
    FAIL() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), c.errorNumber);
  }
  for (int row = 15; row <= 22; ++row) {
    EXPECT_EQ(run.row(row).substr(1, 78), Text(78, ' ')) << "row " << row;
  }
  EXPECT_EQ(run.row(23), Text(80, '#'));  // no continue prompt
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FaultTest,
    ::testing::Values(
        // The square of 1E+20 fits in Extended but not in a Single.
        FaultCase{"EnergyOverflow", EnergyScreen, {"1E+20", "1"}, 6},
        // frequency x farads underflows to 0, then 1 / 0.
        FaultCase{"ReactanceDivisionByZero", ReactanceScreen, {"1E-30", "1E-30"}, 11},
        // The smallest subnormal thickness in mils is 0 mm after the division by 1000.
        FaultCase{"CapacitanceDivisionByZero", CapacitanceScreen, {"1", "1", "1E-45"}, 11},
        // The product area x k underflows too: 0 / 0 is an invalid operation.
        FaultCase{"CapacitanceInvalid", CapacitanceScreen, {"1E-45", "1E-45", "1E-45"}, 6},
        FaultCase{"PlateAreaOverflow", PlateAreaScreen, {"1E+38", "1", "1"}, 6},
        FaultCase{"TemperatureTypeMismatch", TemperatureScreen, {"1.5%C"}, 13},
        FaultCase{"TemperatureBeyondDouble", TemperatureScreen, {"1E400C"}, 6},
        FaultCase{"TemperatureBeyondSingle", TemperatureScreen, {"1E39C"}, 6},
        FaultCase{"TemperatureBeyondSingleNoUnit", TemperatureScreen, {"1E39"}, 6}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldrane
