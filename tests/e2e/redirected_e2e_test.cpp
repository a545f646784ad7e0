#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>

#include "program_command.h"
#include "recorded_reports.h"
#include "redirected_run.h"

namespace keldrane::e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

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

// The sleeps a run of the program makes, as strace records its sleeping
// calls in a log: the count, or why it could not be counted.
struct TracedRun {
  RedirectedRun run;
  std::optional<int> sleeps;
  std::string whyNotCounted;
};

TracedRun tracedRun(const std::string& keys) {
  TracedRun traced;
  char log[] = "/tmp/keldrane-sleeps-XXXXXX";
  const int fd = mkstemp(log);
  if (fd < 0) {
    traced.whyNotCounted = "no log file";
    return traced;
  }
  close(fd);
  traced.run = runRedirected(
      keys, SessionOptions{.program = kStrace,
                           .arguments = {"-f", "-q", "-e", "trace=nanosleep,clock_nanosleep", "-o",
                                         log, programPath()},
                           // The leak checker of a sanitizer build cannot run
                           // under a tracer; the other builds ignore this.
                           .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}}});
  std::ifstream file(log);
  int sleeps = 0;
  bool exitTraced = false;
  for (std::string line; std::getline(file, line);) {
    if (line.find("nanosleep(") != std::string::npos) ++sleeps;
    if (line.find("+++ exited with ") != std::string::npos) exitTraced = true;
  }
  std::remove(log);
  // A traced run's log ends with its exit; without it nothing was traced.
  if (exitTraced) {
    traced.sleeps = sleeps;
  } else {
    traced.whyNotCounted = traced.run.errors;
  }
  return traced;
}

// The calculation wipes the screen three times, 24 pauses each: with nobody
// to see the wipes they are left out, so that its run sleeps no more than a
// run that quits at once (whose start-up may sleep on its own account).
TEST(Redirected, ACalculationWithoutATerminalDoesNotWaitForItsWipes) {
  if (underEmulator()) GTEST_SKIP() << "strace would trace the emulator, not the program";
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no " << kStrace << " to count the sleeps";
  TracedRun quit = tracedRun("0");
  if (!quit.sleeps) GTEST_SKIP() << "strace cannot trace here: " << quit.whyNotCounted;
  TracedRun calculation = tracedRun("41000\r1\r 0");
  EXPECT_EQ(quit.run.status, 0) << quit.run.errors;
  EXPECT_EQ(calculation.run.status, 0) << calculation.run.errors;
  EXPECT_EQ(withoutAddresses(calculation.run.output), expectedOutput("energy.txt"));
  ASSERT_TRUE(calculation.sleeps.has_value()) << calculation.whyNotCounted;
  EXPECT_EQ(*calculation.sleeps, *quit.sleeps)
      << "sleeps of a calculation against those of a run that quits at once";
}

}  // namespace
}  // namespace keldrane::e2e
