#pragma once

#include <string>

#include "runtime/run_time_error.h"

namespace keldrane {

// What the ends of the program need from the console: plain text output at
// the cursor, line ends, and the key wait of the closing line.
class EndConsole {
 public:
  virtual ~EndConsole() = default;
  virtual void writeText(const std::string& text) = 0;  // at the cursor, no fit rule
  virtual void newLine() = 0;
  virtual bool bothStreamsAreConsole() const = 0;
  virtual void pauseBriefly() = 0;      // the short pause before the key wait
  virtual void discardTypeAhead() = 0;  // every key typed so far
  virtual void waitForKeyPress() = 0;   // one key, not shown, its second code discarded
};

// Thrown to unwind to main, where the console is handed back and the process
// ends with the status.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

inline constexpr int kNormalExitStatus = 0;
inline constexpr int kErrorExitStatus = 255;

// The module name shown in every report.
inline constexpr const char* kModuleName = "MORVIDAN";

// The normal end: writes nothing.
[[noreturn]] void endProgram();

// The break end: "*Break*" at the cursor, the closing wait, status 0.
[[noreturn]] void stopOnBreak(EndConsole& console);

// The report of a run-time error (a line end, "<message> in module MORVIDAN at
// address SSSS:OOOO", a line end), then the closing wait. Returns the exit status.
int reportRunTimeError(EndConsole& console, const RunTimeError& error);

// The closing line and key wait, only when both standard streams are the console.
void closingWait(EndConsole& console);

}  // namespace keldrane
