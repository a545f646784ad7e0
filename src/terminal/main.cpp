// The start-up of a run in a POSIX terminal: the options, the standard
// streams, the console flags and NO87, then the run on this host. Every path
// (the key "0", a break, a run-time error, a failed write) unwinds to here
// with the terminal handed back.
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "app/run.h"
#include "posix/output_stream.h"
#include "posix/posix.h"
#include "posix/standard_streams.h"
#include "runtime/memory_reserve.h"
#include "terminal/command_line.h"
#include "terminal/terminal_host.h"

namespace {

using namespace keldrane;

std::optional<Text> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return Text(value);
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
    TerminalHost host(flags, streams.outputFd(), environmentValue("NO87"));
    return runProgram(host);
  } catch (const OutputError& error) {
    return reportWriteError(STDERR_FILENO, error.error());
  }
}
