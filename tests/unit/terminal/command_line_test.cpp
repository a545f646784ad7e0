/*
 * Checks command-line handling from raw arguments to the bytes and status a user sees. Tables of
 * arguments go through parseCommandLine, which yields a request and, for a refused line, its
 * reason. Further tests check how that reason and the version and help texts are worded. The last
 * ones give answerCommandLine real descriptors, a pipe for standard error and a pipe, a full
 * device or an invalid number for standard output, then compare the returned status with what was
 * written.
 */
#include "terminal/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace keldrane {
namespace {

CommandLine parsed(std::vector<const char*> arguments,
                   std::span<const CommandLineOption> options = commandLineOptions()) {
  return parseCommandLine(arguments, options);
}

// One row of a table. The refusal is compared exactly, so an accepted line must leave it empty.
struct ParseCase {
  std::vector<const char*> arguments;
  CommandLineRequest request;
  std::string refusal;
};

void expectParses(const std::vector<ParseCase>& cases,
                  std::span<const CommandLineOption> options = commandLineOptions()) {
  for (const ParseCase& c : cases) {
    CommandLine line = parsed(c.arguments, options);
    std::string label;
    // Brackets keep empty arguments visible in a failure: {"--", "--help"} is labelled
    // [--][--help], and {""} gives [] where an empty list gives nothing.
    for (const char* argument : c.arguments) label += std::string("[") + argument + "]";
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(line.request, c.request) << label;
    EXPECT_EQ(line.refusal, c.refusal) << label;
  }
}

constexpr auto run = CommandLineRequest::runCalculator;
constexpr auto help = CommandLineRequest::showHelp;
constexpr auto version = CommandLineRequest::showVersion;
constexpr auto refuse = CommandLineRequest::refuse;

TEST(CommandLine, FollowsTheUsualOptionRules) {
  expectParses({
      {{}, run, ""},
      {{"--help"}, help, ""},
      {{"-h"}, help, ""},
      {{"--version"}, version, ""},
      {{"-V"}, version, ""},
      // The first option asked for wins, whether apart or combined.
      {{"-V", "-h"}, version, ""},
      {{"-h", "--version"}, help, ""},
      {{"-hV"}, help, ""},
      {{"-Vh"}, version, ""},
      {{"-hh"}, help, ""},
      // Long names cut short while they name one option.
      {{"--h"}, help, ""},
      {{"--vers"}, version, ""},
      {{"--v", "--he"}, version, ""},
      // "--" ends the options: nothing, or operands, follow.
      {{"--"}, run, ""},
      {{"-V", "--"}, version, ""},
  });
}

// A bad option outranks an operand even when it comes later: "energy --bogus" is refused for
// '--bogus', not for 'energy'. After "--" every argument counts as an operand, so '--help' and a
// second '--' are refused as unexpected.
TEST(CommandLine, RefusesTheWholeLineForTheFirstFault) {
  expectParses({
      {{"-v"}, refuse, "unknown option '-v'"},
      {{"-hx"}, refuse, "unknown option '-x'"},
      {{"--bogus"}, refuse, "unknown option '--bogus'"},
      {{"--helpme"}, refuse, "unknown option '--helpme'"},
      {{"--=1"}, refuse, "unknown option '--=1'"},
      {{"---help"}, refuse, "unknown option '---help'"},
      {{"--help=all"}, refuse, "option '--help' takes no argument"},
      {{"--vers=1"}, refuse, "option '--version' takes no argument"},
      // The program takes no operand; an option fault anywhere is named first.
      {{"x", "y"}, refuse, "unexpected argument 'x'"},
      {{""}, refuse, "unexpected argument ''"},
      {{"-"}, refuse, "unexpected argument '-'"},
      {{"--help", "4"}, refuse, "unexpected argument '4'"},
      {{"energy", "--bogus"}, refuse, "unknown option '--bogus'"},
      {{"--", "--help"}, refuse, "unexpected argument '--help'"},
      {{"--", "--"}, refuse, "unexpected argument '--'"},
      {{"--help", "--bogus"}, refuse, "unknown option '--bogus'"},
  });
}

TEST(CommandLine, AnAbbreviationOfSeveralNamesIsRefusedWithThem) {
  // A table of its own, because the three names share the start "ve" and "ver" is itself the start
  // of "version". So "--vers" fits one name, "--v" fits three, and "--ver" matches exactly. The
  // refusal lists the candidates in table order and quotes the argument as typed, "=1" included.
  constexpr CommandLineOption options[] = {
      {'v', "verbose", CommandLineRequest::showHelp},
      {'V', "version", CommandLineRequest::showVersion},
      {'x', "ver", CommandLineRequest::showHelp},
  };
  expectParses(
      {
          {{"--verb"}, help, ""},
          {{"--vers"}, version, ""},
          {{"--ver"}, help, ""},  // an exact name is no abbreviation
          {{"--v"},
           refuse,
           "option '--v' is ambiguous; possibilities: '--verbose' '--version' '--ver'"},
          {{"--ve=1"},
           refuse,
           "option '--ve=1' is ambiguous; possibilities: '--verbose' '--version' '--ver'"},
      },
      options);
}

TEST(CommandLine, ARefusedArgumentReachesTheTerminalWithoutItsControlBytes) {
  const std::string usage =
      "\nUsage: keldrane [-h | --help | -V | --version]\n"
      "Try 'keldrane --help' for more information.\n";
  // Control bytes must come out as \x and two uppercase hex digits, so the bell byte becomes \x07,
  // while a lone \xc2 passes through unchanged. The literal before "2J" is split because a hex
  // escape takes in every hex digit that follows, and would swallow the 2.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"--bogus", "keldrane: unknown option '--bogus'"},
      {"--\x1b]52;c;eA==\a", "keldrane: unknown option '--\\x1B]52;c;eA==\\x07'"},
      {"a\x7f\tb", "keldrane: unexpected argument 'a\\x7F\\x09b'"},
      // U+009B, a C1 control in UTF-8; letters beyond ASCII stay as they are.
      {"\xc2\x9b"
       "2J",
       "keldrane: unexpected argument '\\xC2\\x9B2J'"},
      {"\xc3\xa9t\xc4\x85", "keldrane: unexpected argument '\xc3\xa9t\xc4\x85'"},
      {"\xc2", "keldrane: unexpected argument '\xc2'"},
      {"-\x1b", "keldrane: unknown option '-\\x1B'"},
  };
  for (const auto& [argument, message] : cases) {
    // Goes through the parser first, so the test covers the path from a typed argument to the
    // final text, with the usage lines after the message.
    EXPECT_EQ(refusalText(parsed({argument}).refusal), message + usage) << message;
  }
}

TEST(CommandLine, TheVersionAndHelpTextsFollowTheLinuxForms) {
  std::string version = versionText();
  EXPECT_TRUE(std::regex_search(
      version, std::regex("^keldrane [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright \\(C\\) [0-9]{4} \\S")))
      << version;
  EXPECT_NE(version.find("\nLicense MIT"), std::string::npos) << version;
  EXPECT_TRUE(version.ends_with("\nThere is NO WARRANTY, to the extent permitted by law.\n"));
  std::string help = helpText();
  // The text after the last blank line, where the bug-reporting advice must stand.
  std::string lastParagraph = help.substr(help.rfind("\n\n") + 2);
  EXPECT_NE(lastParagraph.find("bug"), std::string::npos) << lastParagraph;
  EXPECT_NE(lastParagraph.find("'keldrane --version'"), std::string::npos) << lastParagraph;
}

// Everything left to read from fd, which is then closed.
std::string readAllAndClose(int fd) {
  std::string text;
  char buffer[4096];
  // read returns 0 only once every write end of the pipe is closed, so callers close theirs first;
  // otherwise this loop would wait forever. An error, being negative, also ends it.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// Runs a request with standard output on out and standard error into a pipe.
struct Answer {
  // Empty when the request leaves no exit status, as for running the calculator.
  std::optional<int> status;
  std::string error;
};

Answer answer(CommandLineRequest request, int out, const std::string& refused = "") {
  int err[2];
  // ASSERT_EQ needs a function returning void, so this one uses EXPECT_EQ.
  EXPECT_EQ(pipe(err), 0);
  Answer result;
  // Nothing reads the pipe until this call returns, so the error text has to fit in the pipe's
  // buffer.
  result.status = answerCommandLine(CommandLine{request, refused}, out, err[1]);
  close(err[1]);
  result.error = readAllAndClose(err[0]);
  return result;
}

TEST(CommandLine, EachRequestEndsWithItsStatus) {
  // One pipe serves all three requests and is read only at the end, so anything a refusal or a
  // calculator run wrote to standard output would show up beside the help text.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  Answer help = answer(CommandLineRequest::showHelp, out[1]);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.error, "");
  Answer refused = answer(CommandLineRequest::refuse, out[1], "unknown option '-x'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.error,
            "keldrane: unknown option '-x'\nUsage: keldrane [-h | --help | -V | --version]\n"
            "Try 'keldrane --help' for more information.\n");
  Answer run = answer(CommandLineRequest::runCalculator, out[1]);
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.error, "");
  close(out[1]);
  EXPECT_EQ(readAllAndClose(out[0]), helpText()) << "only the help text reaches standard output";
}

TEST(CommandLine, ATextThatCannotBeWrittenEndsWithStatusOneAndTheReason) {
  // On Linux every write to this device fails with "No space left on device", which gives a
  // repeatable write failure.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (CommandLineRequest request :
       {CommandLineRequest::showHelp, CommandLineRequest::showVersion}) {
    Answer lost = answer(request, full);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.error, "keldrane: standard output: No space left on device\n");
  }
  close(full);
  // No open file ever has a negative descriptor, so the write fails with "Bad file descriptor".
  constexpr int kNotOpen = -1;
  Answer gone = answer(CommandLineRequest::showVersion, kNotOpen);
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.error, "keldrane: standard output: Bad file descriptor\n");
}

}  // namespace
}  // namespace keldrane
