// Start-up and the one end of the program: every path (the key "0", a break,
// a run-time error) unwinds to here, where the console is handed back.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/menu.h"
#include "console/console.h"
#include "console/key_sources.h"
#include "console/terminal.h"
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
  std::string line = std::string(value) + "\r\n";
  [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, line.data(), line.size());
}

// Asks the terminal where its cursor is; the top left when it does not answer.
CursorPosition askCursorPosition(Terminal& terminal, TerminalKeySource* keys) {
  if (keys == nullptr) return CursorPosition{1, 1};
  static constexpr char kRequest[] = "\x1b[6n";
  [[maybe_unused]] ssize_t ignored = write(terminal.outputFd(), kRequest, sizeof kRequest - 1);
  std::optional<CursorPosition> reply = keys->awaitCursorReport(std::chrono::milliseconds{300});
  return reply.value_or(CursorPosition{1, 1});
}

// Hands the console back however the run ends.
class ConsoleGuard {
 public:
  ConsoleGuard(TextScreen& screen, Terminal& terminal) : screen_(screen), terminal_(terminal) {}
  ~ConsoleGuard() {
    if (screen_.keyLabelsOn()) screen_.toggleKeyLabels();
    terminal_.handBack();
  }
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

 private:
  TextScreen& screen_;
  Terminal& terminal_;
};

int run() {
  echoNo87();
  applyArithmeticSettings();
  ConsoleFlags flags{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};

  Terminal terminal(flags.inputIsConsole ? STDIN_FILENO : STDOUT_FILENO, STDOUT_FILENO);
  terminal.takeOver();
  std::optional<TerminalKeySource> terminalKeys;
  std::optional<ByteStreamKeySource> byteKeys;
  KeySource* source = nullptr;
  if (flags.inputIsConsole) {
    source = &terminalKeys.emplace(STDIN_FILENO, terminal.eraseByte());
  } else {
    source = &byteKeys.emplace(STDIN_FILENO);
  }
  TextScreen screen(askCursorPosition(terminal, terminalKeys ? &*terminalKeys : nullptr));
  terminal.attach(screen);
  screen.setListener(&terminal);
  Keyboard keyboard(*source);
  Console console(screen, keyboard, flags);
  ConsoleGuard guard(screen, terminal);

  try {
    MainMenu(console);
  } catch (const ProgramEnd& end) {
    return end.status();
  } catch (const RunTimeError& error) {
    try {
      return reportRunTimeError(console, error);
    } catch (const ProgramEnd&) {
      return kErrorExitStatus;
    }
  }
}

}  // namespace

int main() { return run(); }
