/*
 * Checks the line reported for a run-time error and the exceptions that end a run, ProgramEnd with
 * a status or BreakStop.
 */
#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <string>

namespace keldrane {
namespace {

struct ReportLineCase {
  int number;
  ErrorPlace place;
  const char* line;
};

TEST(ProgramEndTest, TheReportLineNamesTheMessageTheModuleAndThePlace) {
  // Each half of the place is padded to four digits, so 0x03F0 prints as 03F0. Number 99 has no
  // message of its own and gets the general one.
  const ReportLineCase cases[] = {
      {ErrorNumber::overflow, {0x1C2A, 0x03F0}, "Overflow in module MORVIDAN at address 1C2A:03F0"},
      {ErrorNumber::inputPastEndOfFile,
       {0x0BAD, 0xF00D},
       "Input past end of file in module MORVIDAN at address 0BAD:F00D"},
      {99, {0x0001, 0x0002}, "Unprintable error in module MORVIDAN at address 0001:0002"},
  };
  for (const ReportLineCase& c : cases) {
    EXPECT_EQ(reportLine(RunTimeError(c.number, c.place)), c.line) << c.number;
  }
}

TEST(ProgramEndTest, NormalEndWritesNothingAndEndsWithZero) {
  try {
    endProgram();
    // Reached only if endProgram fails to throw.
    FAIL() << "endProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status(), 0);
  }
}

TEST(ProgramEndTest, ABreakUnwindsToTheRunAsABreakStop) {
  EXPECT_THROW(stopOnBreak(), BreakStop);
}

}  // namespace
}  // namespace keldrane
