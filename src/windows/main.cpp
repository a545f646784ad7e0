// The start-up of a run in a Windows console: the options, the console
// flags and NO87, then the run on this host. Every path (the key "0", a
// break, a run-time error, a failed write) unwinds to here with the console
// handed back.
#include <cstdlib>
#include <optional>

#include "app/run.h"
#include "console/command_line.h"
#include "runtime/memory_reserve.h"
#include "windows/handle_output.h"
#include "windows/windows_host.h"

namespace {

using namespace keldrane;

// The texts of the options on the standard handles.
class StandardHandlesOutput final : public CommandLineOutput {
 public:
  bool writeOut(std::string_view text) override {
    error_ = writeAllTo(GetStdHandle(STD_OUTPUT_HANDLE), text);
    return error_ == 0;
  }
  bool writeErr(std::string_view text) override {
    return writeAllTo(GetStdHandle(STD_ERROR_HANDLE), text) == 0;
  }
  int outputFailed() override { return reportWriteError(error_); }

 private:
  DWORD error_ = 0;
};

std::optional<Text> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return Text(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Options are answered before anything else, on the streams as they came.
  StandardHandlesOutput optionsOutput;
  CommandLine line = parseCommandLine(argumentsAfterName(argc, argv));
  if (std::optional<int> status = answerCommandLine(line, optionsOutput)) return *status;
  installMemoryReserve();
  try {
    WindowsHost host(detectConsoleFlags(), environmentValue("NO87"));
    return runProgram(host);
  } catch (const WriteError& error) {
    return reportWriteError(error.error());
  }
}
