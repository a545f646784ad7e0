#include "runtime/program_end.h"

#include "runtime/arithmetic.h"

namespace keldrane {

void endProgram() {
  throw ProgramEnd(kNormalExitStatus);
}

void stopOnBreak(EndConsole& console) {
  console.discardTypeAhead();
  console.writeText("*Break*");
  closingWait(console);
  throw ProgramEnd(kNormalExitStatus);
}

int reportRunTimeError(EndConsole& console, const RunTimeError& error) {
  // The fault may have come from anywhere; the report starts from known settings.
  applyArithmeticSettings();
  console.newLine();
  console.writeText(errorMessage(error.number()) + " in module " + kModuleName + " at address " +
                    formatPlace(error.place()));
  console.newLine();
  closingWait(console);
  return kErrorExitStatus;
}

void closingWait(EndConsole& console) {
  if (!console.bothStreamsAreConsole()) return;
  console.newLine();
  console.writeText("Hit any key to return to system");
  console.pauseBriefly();
  console.discardTypeAhead();
  console.waitForKeyPress();
  console.newLine();
}

}  // namespace keldrane
