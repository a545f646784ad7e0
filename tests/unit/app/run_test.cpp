// A whole run on the headless host: the start-up text, the three ends with
// their statuses and what they leave on the screen, and the hand-back on
// every path.
#include "app/run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "headless_host.h"

namespace keldrane {
namespace {

constexpr KeyPress kEnter{13, 28};
constexpr KeyPress kCtrlC{3, 46};
constexpr KeyPress kCtrlT{20, 20};

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

struct No87Case {
  const char* name;
  std::optional<Text> value;
  std::string written;
};

void PrintTo(const No87Case& row, std::ostream* out) {
  *out << row.name;
}

class RunNo87 : public ::testing::TestWithParam<No87Case> {};

TEST_P(RunNo87, IsEchoedFromItsFirstNonBlankAsOneLine) {
  HeadlessHost host;
  host.no87Value = GetParam().value;
  host.script.addText("0");
  EXPECT_EQ(runProgram(host), 0);
  EXPECT_EQ(host.writtenBeforeTakeOver, GetParam().written);
}

const No87Case kNo87Cases[] = {
    {"Unset", std::nullopt, ""},
    {"Empty", Text(""), ""},
    {"Blank", Text(" \t "), ""},
    {"AWord", Text("COPROCESSOR ABSENT"), "COPROCESSOR ABSENT\r\n"},
    {"LeadingBlanksDropped", Text("  \tX Y "), "X Y \r\n"},
    {"CodesKeptAsTheyAre", Text("\x1b[2J\x84"), "\x1b[2J\x84\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Values, RunNo87, ::testing::ValuesIn(kNo87Cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
  const char* name;
  std::vector<KeyPress> keys;
  int status;
  int row;            // a row the end leaves as the user sees it at the hand-back
  std::string shown;  // how that row starts
  CursorPosition cursor;
};

void PrintTo(const EndCase& row, std::ostream* out) {
  *out << row.name;
}

std::vector<KeyPress> typed(const std::string& text, std::vector<KeyPress> after = {}) {
  std::vector<KeyPress> keys;
  for (char c : text) keys.push_back(KeyPress{static_cast<std::uint8_t>(c), 0});
  keys.insert(keys.end(), after.begin(), after.end());
  return keys;
}

class RunEnds : public ::testing::TestWithParam<EndCase> {};

// Each end returns its status and hands the console back once, after one take-over.
TEST_P(RunEnds, ReturnTheirStatusAndHandTheConsoleBackOnce) {
  const EndCase& end = GetParam();
  HeadlessHost host;
  for (KeyPress key : end.keys) host.script.add(key);
  EXPECT_EQ(runProgram(host), end.status);
  EXPECT_EQ(host.takeOvers, 1);
  ASSERT_EQ(host.handBacks, 1);
  ASSERT_EQ(host.rowsHandedBack.size(), 25u);
  EXPECT_EQ(host.rowsHandedBack[static_cast<std::size_t>(end.row - 1)].substr(0, end.shown.size()),
            end.shown);
  EXPECT_EQ(host.cursorHandedBack, end.cursor);
}

const EndCase kEnds[] = {
    {"TheKeyZeroClearsTheScreen", typed("0"), 0, 20, std::string(80, ' '), {1, 1}},
    {"ABreakInTheLineEditor",
     typed("412", {kCtrlC, KeyPress{'x', 45}}),
     0,
     11,
     "Hit any key to return to system",
     {12, 1}},
    {"ABreakWritesBreakRightAfterTheTypedText",
     typed("412", {KeyPress{0, 75}, kCtrlC, KeyPress{'x', 45}}),
     0,
     10,
     "#        ENTER PEAK CAPACITOR VOLTAGE :? 12*Break*",
     {12, 1}},
    {"ARunTimeErrorIsReported",
     typed("41E+20", {kEnter, KeyPress{'1', 2}, kEnter, KeyPress{'x', 45}}),
     255,
     14,
     "Overflow in module MORVIDAN at address ",
     {17, 1}},
    {"ARunTimeErrorsClosingWait",
     typed("41E+20", {kEnter, KeyPress{'1', 2}, kEnter, KeyPress{'x', 45}}),
     255,
     16,
     "Hit any key to return to system",
     {17, 1}},
};

INSTANTIATE_TEST_SUITE_P(Ends, RunEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure that unwinds out of the run hands the console back first and
// reaches the host's start-up unchanged.
TEST(Run, AFailureOfTheOutputEscapesAfterTheHandBack) {
  struct FailingStream final : TextStream {
    void put(std::uint8_t) override { throw std::runtime_error("output gone"); }
    void flush() override {}
  } failing;
  HeadlessHost host(ConsoleFlags{true, false});
  host.stream = &failing;
  host.script.addText("4");
  EXPECT_THROW(runProgram(host), std::runtime_error);
  EXPECT_EQ(host.handBacks, 1);
}

// With standard output redirected the line goes to it once, as it ended, and
// "*Break*" right after it; there is no closing wait.
TEST(Run, ABreakWithRedirectedOutputFollowsTheLineCopiedOnce) {
  struct CapturedStream final : TextStream {
    void put(std::uint8_t code) override { bytes.push_back(static_cast<char>(code)); }
    void flush() override {}
    std::string bytes;
  } stream;
  HeadlessHost host(ConsoleFlags{true, false});
  host.stream = &stream;
  for (KeyPress key : typed("41X", {KeyPress{8, 14}, KeyPress{'2', 3}, kCtrlC})) {
    host.script.add(key);
  }
  EXPECT_EQ(runProgram(host), 0);
  const std::string ending = "ENTER PEAK CAPACITOR VOLTAGE :? 12*Break*";
  ASSERT_GE(stream.bytes.size(), ending.size());
  EXPECT_EQ(stream.bytes.substr(stream.bytes.size() - ending.size()), ending);
}

// The key label line that Ctrl+T switched on is off before the host hands back.
TEST(Run, TheKeyLabelsAreOffAtTheHandBack) {
  HeadlessHost host;
  for (KeyPress key : typed("4", {kCtrlT, kCtrlC, KeyPress{'x', 45}})) host.script.add(key);
  EXPECT_EQ(runProgram(host), 0);
  ASSERT_EQ(host.rowsHandedBack.size(), 25u);
  EXPECT_EQ(host.rowsHandedBack[24], padded(""));
}

}  // namespace
}  // namespace keldrane
