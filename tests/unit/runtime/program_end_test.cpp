#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/arithmetic.h"

namespace keldrane {
namespace {

// Records every call, in order, as one line of text.
class RecordingConsole : public EndConsole {
 public:
  explicit RecordingConsole(bool bothConsole) : bothConsole_(bothConsole) {}
  void writeText(const std::string& text) override { calls.push_back("text " + text); }
  void newLine() override { calls.push_back("newLine"); }
  bool bothStreamsAreConsole() const override { return bothConsole_; }
  void pauseBriefly() override { calls.push_back("pause"); }
  void discardTypeAhead() override { calls.push_back("discard"); }
  void waitForKeyPress() override { calls.push_back("waitKey"); }

  std::vector<std::string> calls;

 private:
  bool bothConsole_;
};

using Calls = std::vector<std::string>;

const Calls kClosingWait = {
    "newLine", "text Hit any key to return to system", "pause", "discard", "waitKey", "newLine"};

Calls joined(Calls first, const Calls& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(ProgramEndTest, ReportOnTheConsoleEndsWithTheClosingWait) {
  RecordingConsole console(true);
  const int status =
      reportRunTimeError(console, RunTimeError(ErrorNumber::overflow, {0x1C2A, 0x03F0}));
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console.calls,
            joined({"newLine", "text Overflow in module MORVIDAN at address 1C2A:03F0", "newLine"},
                   kClosingWait));
}

TEST(ProgramEndTest, ReportWithARedirectedStreamHasNoClosingWait) {
  RecordingConsole console(false);
  const int status =
      reportRunTimeError(console, RunTimeError(ErrorNumber::inputPastEndOfFile, {0x0BAD, 0xF00D}));
  EXPECT_EQ(status, 255);
  EXPECT_EQ(console.calls, (Calls{"newLine",
                                  "text Input past end of file in module MORVIDAN at address "
                                  "0BAD:F00D",
                                  "newLine"}));
}

TEST(ProgramEndTest, ReportOfAnUnknownNumberIsUnprintable) {
  RecordingConsole console(false);
  reportRunTimeError(console, RunTimeError(99, {0x0001, 0x0002}));
  ASSERT_EQ(console.calls.size(), 3u);
  EXPECT_EQ(console.calls[1], "text Unprintable error in module MORVIDAN at address 0001:0002");
}

TEST(ProgramEndTest, ReportPutsTheArithmeticSettingsBack) {
#if KELDRANE_HAS_HARDWARE_EXTENDED
  const std::uint16_t singlePrecisionControlWord = 0x007F;
  __asm__ volatile("fldcw %0" : : "m"(singlePrecisionControlWord) : "memory");
  ASSERT_FALSE(arithmeticSettingsInPlace());
  RecordingConsole console(false);
  reportRunTimeError(console, RunTimeError(ErrorNumber::overflow, {}));
  EXPECT_TRUE(arithmeticSettingsInPlace());
  applyArithmeticSettings();
#else
  GTEST_SKIP() << "no x87 on this CPU: the arithmetic keeps no settings that could be disturbed";
#endif
}

int statusOfStopOnBreak(RecordingConsole& console) {
  try {
    stopOnBreak(console);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
  ADD_FAILURE() << "stopOnBreak returned";
  return -1;
}

TEST(ProgramEndTest, BreakOnTheConsoleWritesBreakThenWaitsAndEndsWithZero) {
  RecordingConsole console(true);
  EXPECT_EQ(statusOfStopOnBreak(console), 0);
  EXPECT_EQ(console.calls, joined({"discard", "text *Break*"}, kClosingWait));
}

TEST(ProgramEndTest, BreakWithARedirectedStreamEndsAtOnce) {
  RecordingConsole console(false);
  EXPECT_EQ(statusOfStopOnBreak(console), 0);
  EXPECT_EQ(console.calls, (Calls{"discard", "text *Break*"}));
}

TEST(ProgramEndTest, NormalEndWritesNothingAndEndsWithZero) {
  try {
    endProgram();
    FAIL() << "endProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status(), 0);
  }
}

}  // namespace
}  // namespace keldrane
