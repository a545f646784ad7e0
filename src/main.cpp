// Start-up and the one end of the program: every path (the key "0", a break,
// a run-time error, a failed write) unwinds to here, where the console is
// handed back.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/menu.h"
#include "console/host_console.h"
#include "runtime/arithmetic.h"
#include "runtime/memory_reserve.h"
#include "runtime/program_end.h"
#include "screen/cp437.h"
#include "terminal/output_stream.h"
#include "terminal/posix.h"
#include "terminal/standard_streams.h"

namespace {

using namespace keldrane;

// On a terminal every byte is shown as its code page 437 glyph, as everything
// else the program shows: a value from the environment sends no control
// sequence. A redirected output gets the bytes unchanged.
std::string no87Text(std::string_view value, bool toTerminal) {
  if (!toTerminal) return std::string(value);
  std::string text;
  for (char byte : value) appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  return text;
}

// A set NO87 whose value is not blank is echoed, from its first non-blank on.
void echoNo87(int outputFd, bool toTerminal) {
  const char* value = std::getenv("NO87");
  if (value == nullptr) return;
  while (*value == ' ' || *value == '\t') ++value;
  if (*value == '\0') return;
  if (!writeAll(outputFd, no87Text(value, toTerminal) + "\r\n")) throw OutputError(errno);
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

// A failed write unwinds out of here after the console is handed back.
int runOnHostConsole(ConsoleFlags flags, int outputFd) {
  HostConsole host(flags, outputFd);
  int status = runMenu(host.console());
  host.handBack();
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Options are answered before anything else, on the streams as they came.
  if (std::optional<int> status = handleCommandLine(argc, argv)) return *status;
  installMemoryReserve();
  StandardStreams streams = makeStandardStreamsValid();
  ConsoleFlags flags{posix::isTerminal(STDIN_FILENO).value == 1,
                     posix::isTerminal(STDOUT_FILENO).value == 1};
  try {
    echoNo87(streams.outputFd(), flags.outputIsConsole);
    applyArithmeticSettings();
    return runOnHostConsole(flags, streams.outputFd());
  } catch (const OutputError& error) {
    return reportWriteError(STDERR_FILENO, error.error());
  }
}
