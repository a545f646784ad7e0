// Start-up and the one end of the program: every path (the key "0", a break,
// a run-time error) unwinds to here, where the console is handed back.
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/menu.h"
#include "console/host_console.h"
#include "console/output_stream.h"
#include "runtime/arithmetic.h"
#include "runtime/program_end.h"

namespace {

using namespace keldrane;

// A set NO87 whose value is not blank is echoed, from its first non-blank on.
void echoNo87() {
  const char* value = std::getenv("NO87");
  if (value == nullptr) return;
  while (*value == ' ' || *value == '\t') ++value;
  if (*value == '\0') return;
  writeAll(STDOUT_FILENO, std::string(value) + "\r\n");
}

int report(Console& console, const RunTimeError& error) {
  try {
    return reportRunTimeError(console, error);
  } catch (const ProgramEnd&) {
    return kErrorExitStatus;
  }
}

int runMenu(Console& console) {
  try {
    MainMenu(console);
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

int main(int argc, char* argv[]) {
  if (std::optional<int> status = handleCommandLine(argc, argv)) return *status;
  echoNo87();
  applyArithmeticSettings();
  ConsoleFlags flags{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
  HostConsole host(flags);
  int status = runMenu(host.console());
  host.handBack();
  return status;
}
