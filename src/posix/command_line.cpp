/*
 * Turns the program's arguments into either a decision to run the calculator or a text and an exit
 * status. The arguments are first reduced to one request, and only then is anything written, so a
 * refused line never prints help or version text first. Requested texts go to standard output and
 * refusals to standard error. An empty optional tells the caller to carry on; a value is the
 * status to exit with.
 */
#include "posix/command_line.h"

#include <cerrno>
#include <cstdio>

#include "posix/output_stream.h"
#include "posix/standard_streams.h"
#include "posix/version.h"

namespace keldrane {
namespace {

constexpr std::string_view kUsageLine = "Usage: keldrane [-h | --help | -V | --version]\n";

// Matches whole arguments exactly, so "-hV", "--hel" and an empty argument are all refused.
CommandLineRequest requestOf(std::string_view argument) {
  if (argument == "--help" || argument == "-h") return CommandLineRequest::showHelp;
  if (argument == "--version" || argument == "-V") return CommandLineRequest::showVersion;
  return CommandLineRequest::refuse;
}

void appendEscaped(std::string& out, unsigned char byte) {
  // Four characters and the terminating null fit: byte 0x1B becomes \x1B.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

// C0 controls, DEL, and C1 controls in their UTF-8 form are what a terminal
// acts on; everything else is shown as it is.
std::string escapedForTerminal(std::string_view argument) {
  std::string out;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for values
    // below 0x20, so UTF-8 text would be escaped too.
    auto byte = static_cast<unsigned char>(argument[i]);
    // The size test comes first so that a final 0xC2 reads nothing past the end. C2 9B is escaped
    // as \xC2\x9B, while C2 A9 is an ordinary character and passes unchanged.
    bool utf8Control = byte == 0xC2 && i + 1 < argument.size() &&
                       static_cast<unsigned char>(argument[i + 1]) <= 0x9F &&
                       static_cast<unsigned char>(argument[i + 1]) >= 0x80;
    if (utf8Control) {
      appendEscaped(out, byte);
      // The increment consumes the second byte, which the loop would otherwise handle again.
      appendEscaped(out, static_cast<unsigned char>(argument[++i]));
    } else if (byte < 0x20 || byte == 0x7F) {
      appendEscaped(out, byte);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

// A text that cannot be written is a failure of its own, as with any tool
// whose output is lost: a message on standard error and status 1.
int writeOrReport(int out, int err, const std::string& text) {
  if (writeAll(out, text)) return 0;
  // errno still holds the cause here, because writeAll sets it just before returning false.
  return reportWriteError(err, errno);
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  for (const char* argument : arguments) {
    CommandLineRequest request = requestOf(argument);
    if (request == CommandLineRequest::refuse) {
      return CommandLine{request, argument};
    }
    // The loop goes on after a match because a later argument may still be refused: "--help
    // --bogus" ends as a refusal.
    if (line.request == CommandLineRequest::runCalculator) line.request = request;
  }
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
         "The keys, the environment and scripted use are described in keldrane(1).\n";
}

std::string versionText() {
  return std::string("keldrane ") + kProgramVersion + "\n";
}

std::string refusalText(std::string_view argument) {
  return "keldrane: unknown option '" + escapedForTerminal(argument) + "'\n" +
         std::string(kUsageLine);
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
      [[maybe_unused]] bool told = writeAll(err, refusalText(line.refusedArgument));
      return kUsageStatus;
  }
  return std::nullopt;
}

std::optional<int> handleCommandLine(int argc, const char* const* argv) {
  std::span<const char* const> arguments;
  // With argc 0 or 1 the span stays empty, which parses as runCalculator; the guard also keeps
  // argc - 1 from going negative and converting to a huge size.
  if (argc > 1) arguments = {argv + 1, static_cast<std::size_t>(argc - 1)};
  return answerCommandLine(parseCommandLine(arguments), kStandardOutputFd, kStandardErrorFd);
}

}  // namespace keldrane
