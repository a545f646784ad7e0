// The program as a user gets it from "cmake --install": the files in their
// places, the README's scripted examples run verbatim, the manual page, and
// the options, which leave the terminal as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_command.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, with no error. Where existence matters
// the caller has to test it apart, as PutsEachFileInItsPlace does before it compares the LICENSE
// files.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CommandRun {
  std::string out;
  std::string err;
  // Exit statuses run from 0 to 255, so -1 can never match one that a test expects.
  int status = -1;
};

// Each line without its trailing blanks and carriage return.
std::string withoutTrailingBlanks(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::string out;
  while (std::getline(lines, line)) {
    // On a line of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased. For "ab \r" it gives 1 and the erase starts at 2.
    line.erase(line.find_last_not_of(" \r") + 1);
    // A last line without a line feed gains one here, which matches the form readmeExamples()
    // builds.
    out += line + "\n";
  }
  return out;
}

// All tests of the suite share one installation, made once before the first of them. They only
// read below prefix_; the files they write go directly into scratch_ and are overwritten by the
// next user of the same name, so the tests cannot share a scratch directory in parallel.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/keldrane-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    prefix_ = scratch_ / "prefix";
    std::string install = shellQuoted(KELDRANE_CMAKE) + " --install " +
                          shellQuoted(KELDRANE_BUILD_DIR) + " --prefix " + shellQuoted(prefix_) +
                          " > " + shellQuoted(scratch_ / "install.log");
    ASSERT_EQ(std::system(install.c_str()), 0) << readFile(scratch_ / "install.log");
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

  static fs::path binary() { return prefix_ / "bin" / "keldrane"; }

  // Runs a bash command line in the scratch directory with the installed
  // program first on the PATH, as after an install into ~/.local.
  static CommandRun run(const std::string& command) {
    fs::path out = scratch_ / "out";
    fs::path err = scratch_ / "err";
    // "env -i" keeps the caller's variables, such as NO87 or KELDRANE_PRINTER, from changing the
    // results. The command is quoted as one word because two shells read it: the one system()
    // starts, then bash. The redirections belong to the outer shell, so a redirection inside the
    // command takes precedence over them.
    std::string line =
        "cd " + shellQuoted(scratch_) +
        " && env -i PATH=" + shellQuoted((prefix_ / "bin").string() + ":/usr/bin:/bin") +
        " MANPAGER=cat MANWIDTH=80 bash -c " + shellQuoted(command) + " > " + shellQuoted(out) +
        " 2> " + shellQuoted(err);
    int status = std::system(line.c_str());
    // WEXITSTATUS has a meaning only after a normal exit; any other end, or a failure of system()
    // itself, becomes -1.
    return {readFile(out), readFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

  // Static because GoogleTest builds a new fixture object for each test, while the installation
  // has to outlive them.
  static inline fs::path scratch_;
  static inline fs::path prefix_;
};

TEST_F(Installed, PutsEachFileInItsPlace) {
  struct stat info {};
  ASSERT_EQ(stat(binary().c_str(), &info), 0);
  // All three execute bits must be set: mode 0755 leaves 0111 and passes, 0700 leaves 0100 and
  // fails.
  EXPECT_EQ(info.st_mode & 0111, 0111u) << "the program is executable by everyone";
  for (const char* file :
       {"share/man/man1/keldrane.1.gz", "share/doc/keldrane/README.md",
        "share/doc/keldrane/LICENSE", "share/bash-completion/completions/keldrane"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
  }
  EXPECT_EQ(readFile(prefix_ / "share/doc/keldrane/LICENSE"),
            readFile(fs::path(KELDRANE_SOURCE_DIR) / "LICENSE"));
}

// Every command of the README's shell examples that pipes into keldrane,
// followed by the "# " lines that show its output.
struct ReadmeExample {
  // The whole README line, handed to bash unchanged.
  std::string command;
  // The shown lines without their "# ", each ended by a line feed.
  std::string output;
};

std::vector<ReadmeExample> readmeExamples() {
  std::istringstream readme(readFile(fs::path(KELDRANE_SOURCE_DIR) / "README.md"));
  std::vector<ReadmeExample> examples;
  bool inShell = false;
  bool inOutput = false;
  std::string line;
  while (std::getline(readme, line)) {
    if (line.starts_with("```")) {
      // The same test handles opening and closing fences: a closing one is not "```sh", so it ends
      // the shell block.
      inShell = line == "```sh";
      inOutput = false;
    } else if (inShell && line.find("| keldrane") != std::string::npos) {
      examples.push_back({line, ""});
      inOutput = true;
    } else if (inOutput && line.starts_with("# ")) {
      examples.back().output += line.substr(2) + "\n";
    } else {
      // Any other line ends the output, so a "# " remark further down is not added to the last
      // example.
      inOutput = false;
    }
  }
  return examples;
}

TEST_F(Installed, RunsTheReadmesScriptedExamplesVerbatim) {
  // Makes sure the examples below run the installed program and not another one of that name.
  EXPECT_EQ(run("command -v keldrane").out, binary().string() + "\n");
  std::vector<ReadmeExample> examples = readmeExamples();
  ASSERT_GE(examples.size(), 5u) << "an example for each calculation";
  for (const ReadmeExample& example : examples) {
    CommandRun result = run(example.command);
    EXPECT_FALSE(example.output.empty()) << example.command << ": no output shown in the README";
    // Only the program's output is trimmed; a trailing blank in the README's own lines would make
    // the comparison fail.
    EXPECT_EQ(withoutTrailingBlanks(result.out), example.output) << example.command;
    EXPECT_EQ(result.err, "") << example.command;
  }
}

TEST_F(Installed, TheManualPageRenders) {
  // With -l, man formats the given file and does not search its manual path, so a page installed
  // elsewhere cannot be shown instead.
  CommandRun page = run("man -l " + shellQuoted(prefix_ / "share/man/man1/keldrane.1.gz"));
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.err, "");
  for (const char* text : {"KELDRANE(1)", "NAME", "SYNOPSIS", "EXIT STATUS", "ENVIRONMENT", "NO87",
                           "KELDRANE_PRINTER", "keldrane " KELDRANE_VERSION}) {
    EXPECT_NE(page.out.find(text), std::string::npos) << text;
  }
}

TEST_F(Installed, AHelpTextThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    // Every write to /dev/full fails with "No space left on device", whereas ">&-" below starts
    // the program with descriptor 1 closed. Both apply to standard output alone, so the message
    // still reaches the captured standard error.
    CommandRun full = run(std::string("keldrane ") + option + " > /dev/full");
    EXPECT_EQ(full.status, 1) << option;
    EXPECT_EQ(full.err, "keldrane: standard output: No space left on device\n") << option;
    CommandRun closed = run(std::string("keldrane ") + option + " >&-");
    EXPECT_EQ(closed.status, 1) << option;
    EXPECT_EQ(closed.err, "keldrane: standard output: Bad file descriptor\n") << option;
  }
}

// What the installed completion offers for the words typed so far (the last
// one being completed), one candidate a line.
TEST_F(Installed, TheBashCompletionOffersTheOptions) {
  const fs::path completion = prefix_ / "share/bash-completion/completions/keldrane";
  struct Case {
    std::string words;
    std::string offered;
  };
  // The words are shell source: '' is an empty word, as after typing a blank.
  const std::vector<Case> cases = {
      {"keldrane ''", "-h\n--help\n-V\n--version\n"},
      {"keldrane --v", "--version\n"},
      {"keldrane -", "-h\n--help\n-V\n--version\n"},
      {"keldrane -h --h", "--help\n"},
      {"keldrane -- ''", ""},
      {"keldrane energy ''", ""},
      {"keldrane x", ""},
  };
  for (const Case& c : cases) {
    // Sets the variables bash would set for a completion, calls the function and prints its
    // candidates. For "keldrane ''" the array has two words, so COMP_CWORD is 1. With no
    // candidates printf still prints an empty line; grep drops it and then fails, which "|| true"
    // absorbs. A completion that is not registered shows up as text on standard error.
    CommandRun offered =
        run("bash -c " + shellQuoted("source " + shellQuoted(completion.string()) +
                                     " && complete -p keldrane >/dev/null && "
                                     "COMP_WORDS=(" +
                                     c.words +
                                     ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _keldrane && "
                                     "printf '%s\\n' \"${COMPREPLY[@]}\" | grep -v '^$' || true"));
    EXPECT_EQ(offered.err, "") << c.words;
    EXPECT_EQ(offered.out, c.offered) << c.words;
  }
}

// Each calculation's example in the manual page: the menu key of a ".TP"
// item and the ".EX" block after it, prompts with their entries and the result.
struct PageExample {
  char key;
  std::vector<std::string> lines;
};

std::vector<PageExample> manualPageExamples() {
  std::istringstream page(readFile(fs::path(KELDRANE_SOURCE_DIR) / "man/keldrane.1"));
  std::vector<PageExample> examples;
  std::string line;
  std::string previous;
  bool inExample = false;
  bool inCalculations = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH ")) inCalculations = line == ".SH CALCULATIONS";
    if (!inCalculations) continue;
    // An item such as ".B 4" is exactly four characters long, with the key at index 3; longer bold
    // items are passed over.
    if (previous == ".TP" && line.size() == 4 && line.starts_with(".B ")) {
      examples.push_back({line[3], {}});
    } else if (line == ".EX") {
      inExample = true;
    } else if (line == ".EE") {
      inExample = false;
    } else if (inExample && !examples.empty()) {
      // Drops the backslash of each "\-", so "1\-2" becomes "1-2" as the program prints it. Each
      // pass removes one, so the loop ends.
      for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
      examples.back().lines.push_back(line);
    }
    previous = line;
  }
  return examples;
}

TEST_F(Installed, ShowsTheManualPagesExamples) {
  std::vector<PageExample> examples = manualPageExamples();
  ASSERT_EQ(examples.size(), 6u) << "the five calculations and quit";
  for (const PageExample& example : examples) {
    // An item without an example block has nothing to compare.
    if (example.lines.empty()) continue;
    // The key, each entry that follows a prompt's "? " with Enter, any key, quit.
    std::string keys(1, example.key);
    for (const std::string& line : example.lines) {
      // For key 4 with entries 1000 and 1 the keys become "4", "1000\r", "1\r", and then " 0" to
      // leave the result and quit.
      std::size_t prompt = line.find(":? ");
      if (prompt != std::string::npos) keys += line.substr(prompt + 3) + "\r";
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // run() starts the program in the same directory.
    std::ofstream(scratch_ / "keys", std::ios::binary) << keys << " 0";
    CommandRun result = run("keldrane < keys");
    EXPECT_EQ(result.status, 0) << example.key;
    std::string shown = withoutTrailingBlanks(result.out);
    for (const std::string& line : example.lines) {
      // The leading line feed ties the text to the start of an output line; more text may follow
      // it on that line.
      EXPECT_NE(shown.find("\n" + line), std::string::npos) << example.key << ": " << line;
    }
  }
}

// An option's answer in a terminal: its text and status, and a terminal left
// as it was: the earlier output still shown, nothing but the text sent, the
// modes unchanged.
struct OptionCase {
  std::vector<std::string> arguments;
  std::string standardOutput;  // "" for none; "help" for the usage text
  std::string standardError;
  int status;
};

constexpr const char* kUsageLine = "Usage: keldrane [-h | --help | -V | --version]";

// Reads the answer through a pipe, giving the text that the terminal runs are then compared with.
// The option goes into the shell command unquoted, so it must be a plain word.
std::string textOf(const std::string& binary, const char* option) {
  std::string command = shellQuoted(binary) + " " + option;
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[512];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The pseudo-terminal turns each line feed into CR LF.
std::string asTerminalShowsIt(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST_F(Installed, OptionsAnswerWithoutTouchingTheTerminal) {
  std::string help = textOf(binary(), "--help");
  ASSERT_TRUE(help.starts_with(std::string(kUsageLine) + "\n")) << help;
  std::string version = textOf(binary(), "--version");
  ASSERT_TRUE(version.starts_with(std::string("keldrane ") + KELDRANE_VERSION + "\nCopyright"))
      << version;
  // Begins with the line feed that ends the specific message put in front of it.
  const std::string refused =
      std::string("\n") + kUsageLine + "\nTry 'keldrane --help' for more information.\n";
  // Among valid options the first one decides, so "--version --help" prints the version, but a bad
  // one anywhere refuses the whole command line with status 2. In "-hx" only the x is named, and a
  // control character in an argument is shown escaped.
  const std::vector<OptionCase> cases = {
      {{"--help"}, help, "", 0},
      {{"-h"}, help, "", 0},
      {{"--version"}, version, "", 0},
      {{"-V"}, version, "", 0},
      {{"--version", "--help"}, version, "", 0},
      {{"-hV"}, help, "", 0},
      {{"--vers"}, version, "", 0},
      {{"--bogus"}, "", "keldrane: unknown option '--bogus'" + refused, 2},
      {{"-x"}, "", "keldrane: unknown option '-x'" + refused, 2},
      {{"-hx"}, "", "keldrane: unknown option '-x'" + refused, 2},
      {{"--help=all"}, "", "keldrane: option '--help' takes no argument" + refused, 2},
      {{"energy"}, "", "keldrane: unexpected argument 'energy'" + refused, 2},
      {{"--", "-h"}, "", "keldrane: unexpected argument '-h'" + refused, 2},
      {{"--help", "--bogus"}, "", "keldrane: unknown option '--bogus'" + refused, 2},
      {{"\x1b[2J"}, "", "keldrane: unexpected argument '\\x1B[2J'" + refused, 2},
  };
  for (const OptionCase& option : cases) {
    std::string label = option.arguments.front();
    fs::path errors = scratch_ / "stderr";
    SessionOptions session;
    session.program = binary();
    session.arguments = option.arguments;
    // Standard error goes to a file, so that the terminal receives standard output alone and each
    // can be compared exactly.
    session.standardErrorFile = errors.string();
    session.shownBefore = "$ earlier output\r\n$ ";
    TerminalSession terminal(session);
    std::optional<int> status = terminal.waitForExit();
    ASSERT_TRUE(status.has_value()) << label;
    terminal.settle(50ms);
    EXPECT_EQ(*status, option.status) << label;
    // Compares every byte sent, so even an escape sequence with no visible effect fails the test.
    EXPECT_EQ(terminal.rawOutput(), asTerminalShowsIt(option.standardOutput)) << label;
    EXPECT_EQ(readFile(errors), option.standardError) << label;
    // The 16 characters of the first earlier line must still be there, which a clear of the screen
    // would have removed.
    EXPECT_EQ(terminal.rowText(1).substr(0, 16), "$ earlier output") << label;
    expectModesRestored(terminal);
    EXPECT_TRUE(terminal.cursor().visible) << label;
  }
}

}  // namespace
}  // namespace keldrane::e2e
