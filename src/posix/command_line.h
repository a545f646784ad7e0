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
  std::string refusedArgument;  // the first argument not understood, for refuse
};

// Reads the arguments after the program name. An argument not understood
// anywhere refuses the whole line; otherwise the first of help and version wins.
CommandLine parseCommandLine(std::span<const char* const> arguments);

// The usage text of --help, and the line of --version.
std::string helpText();
std::string versionText();

// The two lines written to standard error for an argument not understood;
// control bytes of the argument are shown escaped, so none reaches a terminal.
std::string refusalText(std::string_view argument);

// Exit statuses of the command line.
inline constexpr int kUsageStatus = 2;

// Answers a request other than runCalculator on the given descriptors and
// returns the exit status; runCalculator gives nullopt and writes nothing.
std::optional<int> answerCommandLine(const CommandLine& line, int out, int err);

// The one call at the top of main: nullopt when the calculator should run,
// else the exit status after the text has been written. Touches neither the
// terminal's modes nor the environment.
std::optional<int> handleCommandLine(int argc, const char* const* argv);

}  // namespace keldrane
