#include "terminal/command_line.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "posix/output_stream.h"
#include "posix/posix.h"
#include "posix/standard_streams.h"
#include "terminal/version.h"

namespace keldrane {
namespace {

constexpr std::string_view kUsageLine = "Usage: keldrane [-h | --help | -V | --version]\n";
constexpr std::string_view kTryHelpLine = "Try 'keldrane --help' for more information.\n";

constexpr CommandLineOption kOptions[] = {
    {'h', "help", CommandLineRequest::showHelp},
    {'V', "version", CommandLineRequest::showVersion},
};

void appendEscaped(std::string& out, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

// C0 controls, DEL, and C1 controls in their UTF-8 form are what a terminal
// acts on; everything else is shown as it is.
std::string escapedForTerminal(std::string_view argument) {
  std::string out;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    auto byte = static_cast<unsigned char>(argument[i]);
    bool utf8Control = byte == 0xC2 && i + 1 < argument.size() &&
                       static_cast<unsigned char>(argument[i + 1]) <= 0x9F &&
                       static_cast<unsigned char>(argument[i + 1]) >= 0x80;
    if (utf8Control) {
      appendEscaped(out, byte);
      appendEscaped(out, static_cast<unsigned char>(argument[++i]));
    } else if (byte < 0x20 || byte == 0x7F) {
      appendEscaped(out, byte);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

std::string quoted(std::string_view argument) {
  std::string text = "'";
  text += escapedForTerminal(argument);
  text += '\'';
  return text;
}

// One argument read as options: the first request it makes, or what is wrong.
struct OptionReading {
  std::optional<CommandLineRequest> request;
  std::string error;
};

OptionReading refused(std::string error) {
  return {std::nullopt, std::move(error)};
}

// "--name" or "--name=value": the exact name, else the one option that the
// name begins; no option takes a value.
OptionReading readLongOption(std::string_view argument,
                             std::span<const CommandLineOption> options) {
  std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::vector<const CommandLineOption*> candidates;
  for (const CommandLineOption& option : options) {
    if (option.name == name) {
      candidates = {&option};
      break;
    }
    if (option.name.starts_with(name)) candidates.push_back(&option);
  }
  if (name.empty()) candidates.clear();
  if (candidates.empty()) return refused("unknown option " + quoted(argument));
  if (candidates.size() > 1) {
    std::string error = "option " + quoted(argument) + " is ambiguous; possibilities:";
    for (const CommandLineOption* candidate : candidates) {
      error += " '--" + std::string(candidate->name) + "'";
    }
    return refused(error);
  }
  if (name.size() + 2 < argument.size()) {
    return refused("option '--" + std::string(candidates.front()->name) + "' takes no argument");
  }
  return {candidates.front()->request, ""};
}

// "-abc": each letter an option of its own.
OptionReading readLetters(std::string_view argument, std::span<const CommandLineOption> options) {
  OptionReading reading;
  for (char letter : argument.substr(1)) {
    const CommandLineOption* found = nullptr;
    for (const CommandLineOption& option : options) {
      if (option.letter == letter) found = &option;
    }
    if (found == nullptr) return refused("unknown option " + quoted(std::string{'-', letter}));
    if (!reading.request) reading.request = found->request;
  }
  return reading;
}

// A text that cannot be written is a failure of its own, as with any tool
// whose output is lost: a message on standard error and status 1.
int writeOrReport(int out, int err, const std::string& text) {
  if (writeAll(out, text)) return 0;
  return reportWriteError(err, errno);
}

std::string bugReportText() {
  constexpr std::string_view what =
      "the output of 'keldrane --version', the keys you typed (or the\n"
      "script you ran), what the screen showed and what you expected.\n";
  if (std::string_view(kHomepage).empty()) {
    return "To report a bug, send whoever provided this copy of keldrane\n" + std::string(what);
  }
  return "Report bugs at <" + std::string(kHomepage) + "> with\n" + std::string(what);
}

}  // namespace

std::span<const CommandLineOption> commandLineOptions() {
  return kOptions;
}

CommandLine parseCommandLine(std::span<const char* const> arguments,
                             std::span<const CommandLineOption> options) {
  CommandLine line;
  std::optional<std::string_view> firstOperand;
  bool optionsEnded = false;
  for (std::string_view argument : arguments) {
    // "" and "-" are operands, as is everything after "--".
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (!firstOperand) firstOperand = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    OptionReading reading =
        argument[1] == '-' ? readLongOption(argument, options) : readLetters(argument, options);
    if (!reading.error.empty()) return {CommandLineRequest::refuse, reading.error};
    if (line.request == CommandLineRequest::runCalculator && reading.request) {
      line.request = *reading.request;
    }
  }
  if (firstOperand)
    return {CommandLineRequest::refuse, "unexpected argument " + quoted(*firstOperand)};
  return line;
}

std::string helpText() {
  return std::string(kUsageLine) +
         "A full-screen calculator for high-voltage work: the energy stored in a\n"
         "capacitor, the plate area and the capacitance of a plate capacitor,\n"
         "capacitive reactance, and temperatures in Celsius, Fahrenheit and Kelvin.\n"
         "\n"
         "Without an option it shows its menu in the terminal; choose a calculation\n"
         "with 4, 5, 7, 8 or 9 and quit with 0. With standard input and output\n"
         "redirected it reads one key per byte and writes its text as a plain stream,\n"
         "for example:  printf '41000\\r1\\r 0' | keldrane | grep -a JOULES\n"
         "\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "The keys, the environment and scripted use are described in keldrane(1).\n"
         "\n" +
         bugReportText();
}

std::string versionText() {
  return std::string("keldrane ") + kProgramVersion + "\n" + kCopyrightLine +
         "\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string refusalText(std::string_view refusal) {
  return "keldrane: " + std::string(refusal) + "\n" + std::string(kUsageLine) +
         std::string(kTryHelpLine);
}

std::optional<int> answerCommandLine(const CommandLine& line, int out, int err) {
  switch (line.request) {
    case CommandLineRequest::runCalculator:
      return std::nullopt;
    case CommandLineRequest::showHelp:
      return writeOrReport(out, err, helpText());
    case CommandLineRequest::showVersion:
      return writeOrReport(out, err, versionText());
    case CommandLineRequest::refuse:
      // Standard error failing too leaves the status to tell.
      posix::ignoreResult(writeMessage(err, refusalText(line.refusal)));
      return kUsageStatus;
  }
  return std::nullopt;
}

std::optional<int> handleCommandLine(int argc, const char* const* argv) {
  std::span<const char* const> arguments;
  if (argc > 1) arguments = {argv + 1, static_cast<std::size_t>(argc - 1)};
  return answerCommandLine(parseCommandLine(arguments), kStandardOutputFd, kStandardErrorFd);
}

}  // namespace keldrane
