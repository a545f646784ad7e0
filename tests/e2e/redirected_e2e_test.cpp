#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "recorded_reports.h"
#include "redirected_run.h"

namespace keldrane::e2e {
namespace {

struct ScriptedRun {
  const char* name;
  std::string input;
  std::map<std::string, std::string> environment;
  const char* expectedFile;
  int status;
};

// Shown by name in test listings instead of as raw bytes.
void PrintTo(const ScriptedRun& run, std::ostream* out) {
  *out << run.name;
}

// Line ends typed into the program are carriage returns, as Enter sends them.
const ScriptedRun kRuns[] = {
    {"MenuAndQuit", "0", {}, "menu_quit.txt", 0},
    {"EndOfInputAtTheMenu", "", {}, "end_at_menu.txt", 0},
    {"OneEnergyCalculation", "41000\r1\r 0", {}, "energy.txt", 0},
    {"RefusedEntryThenCalculation", "412abc\r1000\r1\r 0", {}, "energy_refused.txt", 0},
    {"EndOfInputInsideAPrompt", "4100", {}, "end_in_prompt.txt", 255},
    {"OverflowReport", "41E+20\r1\r", {}, "overflow.txt", 255},
    {"No87Echoed", "0", {{"NO87", " COPROCESSOR ABSENT"}}, "no87.txt", 0},
};

class Redirected : public ::testing::TestWithParam<ScriptedRun> {};

TEST_P(Redirected, MatchesByteForByteWithItsStatus) {
  const ScriptedRun& run = GetParam();
  RedirectedRun result = runRedirected(run.input, run.environment);
  EXPECT_EQ(result.status, run.status);
  EXPECT_EQ(withoutAddresses(result.output), expectedOutput(run.expectedFile));
  EXPECT_EQ(reportLineIn(result.output), run.status == 255 ? recordedReport(run.name) : "");
}

INSTANTIATE_TEST_SUITE_P(BothStreams, Redirected, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Redirected, TheSameRunGivesTheSameBytes) {
  RedirectedRun first = runRedirected("41000\r1\r 0");
  RedirectedRun second = runRedirected("41000\r1\r 0");
  EXPECT_EQ(first.output, second.output);
}

TEST(Redirected, ReportLinesFollowTheOtherOutput) {
  RedirectedRun result = runRedirected("41E+20\r1\r");
  const std::string tail =
      "ENTER CAPACITANCE IN uF      :? 1\r\n\r\nOverflow in module MORVIDAN at address ";
  std::size_t at = result.output.find(tail);
  ASSERT_NE(at, std::string::npos);
  // The place, then one line end and nothing else: no closing wait.
  EXPECT_EQ(result.output.size(), at + tail.size() + 9 + 2);
  EXPECT_EQ(result.output.substr(result.output.size() - 2), "\r\n");
}

// The calculation wipes the screen three times, 24 pauses of 4 ms each: with
// nobody to see the wipes they are left out. The bound is half of those
// pauses, far above the run's own time, so that a busy machine does not fail it.
// The calculation's run has two wipes more than a run that quits at once; the
// difference of the two leaves out the start-up, which an emulator makes slow.
TEST(Redirected, ACalculationWithoutATerminalDoesNotWaitForItsWipes) {
  constexpr auto kTwoWipesPauses = 2 * 24 * std::chrono::milliseconds{4};
  auto timed = [](const std::string& keys, RedirectedRun& result) {
    auto start = std::chrono::steady_clock::now();
    result = runRedirected(keys);
    return std::chrono::steady_clock::now() - start;
  };
  RedirectedRun quit;
  RedirectedRun calculation;
  auto quitTime = timed("0", quit);
  auto calculationTime = timed("41000\r1\r 0", calculation);
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(calculation.status, 0);
  EXPECT_EQ(withoutAddresses(calculation.output), expectedOutput("energy.txt"));
  EXPECT_LT(calculationTime - quitTime, kTwoWipesPauses / 2)
      << std::chrono::duration_cast<std::chrono::milliseconds>(calculationTime).count()
      << " ms against " << std::chrono::duration_cast<std::chrono::milliseconds>(quitTime).count()
      << " ms for a run that quits at once";
}

}  // namespace
}  // namespace keldrane::e2e
