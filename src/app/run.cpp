#include "app/run.h"

#include <new>
#include <optional>
#include <source_location>

#include "app/menu.h"
#include "app/program_ends.h"
#include "console/console.h"
#include "runtime/arithmetic.h"
#include "runtime/memory_reserve.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// A set NO87 whose value is not blank is echoed, from its first non-blank on.
void echoNo87(Host& host) {
  std::optional<Text> value = host.no87();
  if (!value) return;
  std::size_t first = value->find_first_not_of(" \t");
  if (first == Text::npos) return;
  host.writeLineBeforeTakeOver(value->substr(first));
}

int report(Console& console, const RunTimeError& error) {
  try {
    return reportRunTimeError(console, error);
  } catch (const ProgramEnd&) {
    return kErrorExitStatus;
  } catch (const std::bad_alloc&) {
    // Out of memory again, with the reserve spent: the report stays as far as it came.
    return kErrorExitStatus;
  }
}

// The menu until a break stops it, and then the break's end; a failure while
// that is written is handled with the other ends, as any other is.
int runMenuUntilBreak(Console& console) {
  try {
    MainMenu(console);
  } catch (const BreakStop&) {
    return reportBreak(console);
  }
}

// The menu, and every end of the run but a failing output, as an exit status.
int runMenu(Console& console) {
  try {
    return runMenuUntilBreak(console);
  } catch (const ProgramEnd& end) {
    return end.status();
  } catch (const RunTimeError& error) {
    return report(console, error);
  } catch (const std::bad_alloc&) {
    return report(console, RunTimeError(ErrorNumber::outOfStringSpace,
                                        placeOf(std::source_location::current())));
  }
}

}  // namespace

int runProgram(Host& host) {
  installMemoryReserve();
  echoNo87(host);
  applyArithmeticSettings();
  // A failure that unwinds out of the menu is handed back by the console's
  // end; at the normal end a failed hand-back is the run's to report.
  Console console(host);
  int status = runMenu(console);
  console.handBack();
  return status;
}

}  // namespace keldrane
