// The start-up of a run in a Windows console: the options, the console
// flags and NO87, then the run on this host. Every path (the key "0", a
// break, a run-time error, a failed write) unwinds to here with the console
// handed back.
#include <cstdint>
#include <optional>
#include <string>

#include "app/run.h"
#include "charset/cp437.h"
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

// The environment of Windows is text: each character of the value becomes
// its code page 437 code, "?" where that has none.
std::optional<Text> environmentValue(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return Text();
  }
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  Text codes;
  for (wchar_t character : value) {
    std::optional<std::uint8_t> code =
        character < 0x80 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(character))
                         : unicodeToCp437(static_cast<char32_t>(character));
    codes += static_cast<char>(code.value_or('?'));
  }
  return codes;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Options are answered before anything else, on the streams as they came.
  StandardHandlesOutput optionsOutput;
  CommandLine line = parseCommandLine(argumentsAfterName(argc, argv));
  if (std::optional<int> status = answerCommandLine(line, optionsOutput)) return *status;
  installMemoryReserve();
  try {
    WindowsHost host(detectConsoleFlags(), environmentValue(L"NO87"));
    return runProgram(host);
  } catch (const WriteError& error) {
    return reportWriteError(error.error());
  }
}
