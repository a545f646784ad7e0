/*
 * Checks the command line in three stages: arguments parsed into one request, the message that
 * quotes a refused argument, and the status and texts of the answer. Parsing and quoting compare
 * plain values, while the answers get real descriptors, pipes or /dev/full, as their outputs. One
 * thread writes a text and reads it back afterwards, so what is written must fit in the pipe.
 */
#include "posix/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace keldrane {
namespace {

CommandLine parsed(std::vector<const char*> arguments) {
  return parseCommandLine(arguments);
}

TEST(CommandLine, ReadsEachArgumentAndRefusesTheFirstUnknownOne) {
  struct Case {
    std::vector<const char*> arguments;
    CommandLineRequest request;
    std::string refused;
  };
  // The first accepted argument settles the request, but the later ones are still checked: "-V",
  // "-h" shows the version, while "--help", "4" is refused because of the "4". Of several unknown
  // arguments the first is named.
  const std::vector<Case> cases = {
      {{}, CommandLineRequest::runCalculator, ""},
      {{"--help"}, CommandLineRequest::showHelp, ""},
      {{"-h"}, CommandLineRequest::showHelp, ""},
      {{"--version"}, CommandLineRequest::showVersion, ""},
      {{"-V"}, CommandLineRequest::showVersion, ""},
      {{"-V", "-h"}, CommandLineRequest::showVersion, ""},
      {{"-h", "--version"}, CommandLineRequest::showHelp, ""},
      {{"-v"}, CommandLineRequest::refuse, "-v"},
      {{"--help=all"}, CommandLineRequest::refuse, "--help=all"},
      {{"-hV"}, CommandLineRequest::refuse, "-hV"},
      {{""}, CommandLineRequest::refuse, ""},
      {{"--"}, CommandLineRequest::refuse, "--"},
      {{"--help", "4"}, CommandLineRequest::refuse, "4"},
      {{"x", "y"}, CommandLineRequest::refuse, "x"},
  };
  for (const Case& c : cases) {
    CommandLine line = parsed(c.arguments);
    // front() on an empty vector is undefined, so the case without arguments needs a label of its
    // own.
    std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(line.request, c.request) << label;
    EXPECT_EQ(line.refusedArgument, c.refused) << label;
  }
}

TEST(CommandLine, ARefusedArgumentReachesTheTerminalWithoutItsControlBytes) {
  const std::string usage = "\nUsage: keldrane [-h | --help | -V | --version]\n";
  EXPECT_EQ(refusalText("--bogus"), "keldrane: unknown option '--bogus'" + usage);
  EXPECT_EQ(refusalText("\x1b]52;c;eA==\a"),
            "keldrane: unknown option '\\x1B]52;c;eA==\\x07'" + usage);
  EXPECT_EQ(refusalText("a\x7f\tb"), "keldrane: unknown option 'a\\x7F\\x09b'" + usage);
  // U+009B, a C1 control in UTF-8; letters beyond ASCII stay as they are.
  EXPECT_EQ(refusalText("\xc2\x9b"
                        "2J"),
            "keldrane: unknown option '\\xC2\\x9B2J'" + usage);
  // Judged byte by byte, the 0x85 that ends the second letter would fall among the C1 controls.
  // Only the decoded character, U+0105, shows that it is a letter.
  EXPECT_EQ(refusalText("\xc3\xa9t\xc4\x85"),
            "keldrane: unknown option '\xc3\xa9t\xc4\x85'" + usage);
  EXPECT_EQ(refusalText("\xc2"), "keldrane: unknown option '\xc2'" + usage);
}

// Everything left to read from fd, which is then closed.
std::string readAllAndClose(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// Runs a request with standard output on out and standard error into a pipe.
struct Answer {
  // Empty when the request leaves nothing to exit for, as with runCalculator.
  std::optional<int> status;
  std::string error;
};

Answer answer(CommandLineRequest request, int out, const std::string& refused = "") {
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  Answer result;
  result.status = answerCommandLine(CommandLine{request, refused}, out, err[1]);
  // The read loop ends only when no write end is open, so this copy must be closed first or the
  // read would wait forever.
  close(err[1]);
  result.error = readAllAndClose(err[0]);
  return result;
}

TEST(CommandLine, EachRequestEndsWithItsStatus) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The three answers share one output pipe, so the comparison at the end also shows that the
  // refusal and the run wrote nothing to it.
  Answer help = answer(CommandLineRequest::showHelp, out[1]);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.error, "");
  Answer refused = answer(CommandLineRequest::refuse, out[1], "-x");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.error, refusalText("-x"));
  Answer run = answer(CommandLineRequest::runCalculator, out[1]);
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.error, "");
  close(out[1]);
  EXPECT_EQ(readAllAndClose(out[0]), helpText()) << "only the help text reaches standard output";
}

TEST(CommandLine, ATextThatCannotBeWrittenEndsWithStatusOneAndTheReason) {
  // On Linux a write to /dev/full fails with ENOSPC, which gives a full disk without filling one.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (CommandLineRequest request :
       {CommandLineRequest::showHelp, CommandLineRequest::showVersion}) {
    Answer lost = answer(request, full);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.error, "keldrane: standard output: No space left on device\n");
  }
  close(full);
  constexpr int kNotOpen = -1;
  Answer gone = answer(CommandLineRequest::showVersion, kNotOpen);
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.error, "keldrane: standard output: Bad file descriptor\n");
}

}  // namespace
}  // namespace keldrane
