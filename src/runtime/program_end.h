#pragma once

#include <string>

#include "runtime/run_time_error.h"

namespace keldrane {

// Thrown to unwind to the run, where the console is handed back and the
// process ends with the status.
class ProgramEnd {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Thrown when the line editor reads a break key, to unwind to the run, which
// writes "*Break*", waits for a key on the console and ends with status 0.
class BreakStop {};

inline constexpr int kNormalExitStatus = 0;
inline constexpr int kErrorExitStatus = 255;

// The module name shown in every report.
inline constexpr const char* kModuleName = "MORVIDAN";

// The normal end: writes nothing.
[[noreturn]] void endProgram();

// The break end, from the line editor once its edit position is at the end
// of the typed text.
[[noreturn]] void stopOnBreak();

// The report line of a run-time error: "<message> in module MORVIDAN at
// address SSSS:OOOO".
std::string reportLine(const RunTimeError& error);

}  // namespace keldrane
