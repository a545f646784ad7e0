/*
 * Ends a run by throwing, so the stack unwinds to the catcher, and words the error report.
 */
#include "runtime/program_end.h"

namespace keldrane {

void endProgram() {
  throw ProgramEnd(kNormalExitStatus);
}

void stopOnBreak() {
  throw BreakStop{};
}

std::string reportLine(const RunTimeError& error) {
  return errorMessage(error.number()) + " in module " + kModuleName + " at address " +
         formatPlace(error.place());
}

}  // namespace keldrane
