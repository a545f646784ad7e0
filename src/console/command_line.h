#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keldrane {

// What the arguments ask for: the calculator itself, or a text and an exit.
enum class CommandLineRequest { runCalculator, showHelp, showVersion, refuse };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::runCalculator;
  std::string refusal;  // for refuse: what was wrong, as the first line of the message
};

// One option: its letter, its long name, and what it asks for.
struct CommandLineOption {
  char letter;
  std::string_view name;
  CommandLineRequest request;
};

// The program's options: -h, --help and -V, --version.
std::span<const CommandLineOption> commandLineOptions();

// Reads the arguments after the program name by the usual rules of Linux
// tools: "--" ends the options, letters combine ("-hV"), a long name may be
// cut short while it names one option, and options and operands may come in
// any order. Anything wrong refuses the whole line (the first option error,
// else the first operand, since the program takes none); otherwise the first
// of the options asked for wins.
CommandLine parseCommandLine(std::span<const char* const> arguments,
                             std::span<const CommandLineOption> options = commandLineOptions());

// The usage text of --help, which ends with how to report a bug, and the
// lines of --version: name and version, copyright and licence.
std::string helpText();
std::string versionText();

// The message for a refusal: its line, then the usage line. Arguments quoted
// in the line have their control bytes shown escaped, so none reaches a terminal.
std::string refusalText(std::string_view refusal);

// Exit statuses of the command line.
inline constexpr int kUsageStatus = 2;

// Where a host's start-up writes the texts of the options.
class CommandLineOutput {
 public:
  virtual ~CommandLineOutput() = default;
  // Each writes all of the text, or returns false.
  virtual bool writeOut(std::string_view text) = 0;
  virtual bool writeErr(std::string_view text) = 0;
  // Standard output did not take a text: says so on standard error, as any
  // tool whose output is lost, and returns the exit status.
  virtual int outputFailed() = 0;
};

// Answers a request other than runCalculator and returns the exit status;
// runCalculator gives nullopt and writes nothing.
std::optional<int> answerCommandLine(const CommandLine& line, CommandLineOutput& output);

// The arguments after the program's name.
std::span<const char* const> argumentsAfterName(int argc, const char* const* argv);

}  // namespace keldrane
