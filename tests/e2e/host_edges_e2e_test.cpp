// The program at the edges of the host, as shells, scripts and terminals treat
// it: stops and continues, signals ignored by the caller, failing and closed
// streams, background jobs, signals while output waits, hostile environment
// values, endless input and pastes. Each row ends with the terminal's modes as
// they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_command.h"
#include "redirected_run.h"
#include "screen_checks.h"
#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

const std::string kEnergyRun = "41000\r1\r 0";
const std::string kVoltagePrompt = "ENTER PEAK CAPACITOR VOLTAGE :? ";
const std::string kCapacitancePrompt = "ENTER CAPACITANCE IN uF      :? ";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// A file of the test's own, removed at the end.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& contents = "") {
    char name[] = "/tmp/keldrane-host-edges-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    path_ = name;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }
  std::string contents() const { return readFile(path_); }

 private:
  std::string path_;
};

void pause(std::chrono::milliseconds time) {
  std::this_thread::sleep_for(time);
}

// ---------------------------------------------------------------------------
// Rows in the pseudo-terminal.

TEST(HostEdges, KittyEntriesArePoppedAsOftenAsPushedAfterStopsAndContinues) {
  TerminalSession session({.answerKittyQuery = true});
  ASSERT_TRUE(waitForMenu(session));
  session.signal(SIGTSTP);
  session.settle();
  session.signal(SIGCONT);
  session.settle();
  session.signal(SIGSTOP);
  session.settle();
  session.signal(SIGCONT);
  session.settle();
  for (int stray = 0; stray < 3; ++stray) {
    session.signal(SIGCONT);
    session.settle();
  }
  ASSERT_TRUE(waitForMenu(session));
  session.send("0");
  ASSERT_EQ(session.waitForExit(), 0);
  const std::string& output = session.rawOutput();
  EXPECT_GE(occurrences(output, "\x1b[>1u"), 1u);
  EXPECT_EQ(occurrences(output, "\x1b[>1u"), occurrences(output, "\x1b[<u"));
  EXPECT_FALSE(modeLeftOn(output, "\x1b[?2004h", "\x1b[?2004l")) << "bracketed paste left on";
  expectModesRestored(session);
  expectTerminalHandedBack(session);
}

// A stop hands the terminal back whole while the job waits, as the shell
// needs it: the modes as they were, every setting ended, the cursor shown.
// Continued, the program takes the terminal over again and goes on.
TEST(HostEdges, AStopHandsTheTerminalBackWholeUntilTheJobIsContinued) {
  struct Case {
    const char* where;
    std::string keys;
  };
  for (const Case& c : {Case{"at the menu", ""}, Case{"in the line editor", "412"}}) {
    SCOPED_TRACE(c.where);
    TerminalSession session({.answerKittyQuery = true, .job = SessionJob::shellForeground});
    ASSERT_TRUE(waitForMenu(session));
    session.send(c.keys);
    session.settle();
    const std::size_t before = session.rawOutput().size();
    session.signal(SIGTSTP);
    session.settle();
    const std::string stop = session.rawOutput().substr(before);
    ASSERT_TRUE(session.running());
    expectTerminalHandedBack(session);
    EXPECT_TRUE(stop.ends_with("\r\n")) << "the shell's prompt on a line of its own";
    EXPECT_EQ(stop.find("\x1b[?2004h"), std::string::npos) << "taken over while stopped";

    session.signal(SIGCONT);
    ASSERT_TRUE(session.waitUntil([&] { return (session.modes().c_lflag & ICANON) == 0; }))
        << "raw mode again";
    session.settle();
    const std::string resumed = session.rawOutput().substr(before + stop.size());
    EXPECT_NE(resumed.find("\x1b[?2004h"), std::string::npos) << "bracketed paste on again";
    EXPECT_NE(resumed.find("\x1b[>1u"), std::string::npos) << "kitty key reports again";
    // Quit, or break the entry and leave the closing wait.
    session.send(c.keys.empty() ? "0" : "\x03");
    ASSERT_EQ(c.keys.empty() ? session.waitForExit() : pressUntilExit(session, "x"), 0);
    expectTerminalHandedBack(session);
  }
}

TEST(HostEdges, SignalsIgnoredByTheCallerStayIgnoredAndTheOutputIsComplete) {
  // As under nohup: the keys from the terminal, the printed text into a file.
  ScratchFile output;
  TerminalSession session({.output = SessionOutput::file,
                           .outputFile = output.path(),
                           .ignoredSignals = {SIGHUP, SIGINT, SIGQUIT}});
  ASSERT_TRUE(session.waitUntil([&] {
    return output.contents().find("SELECT ONE OF THE ABOVE") != std::string::npos;
  })) << output.contents();
  for (int number : {SIGHUP, SIGINT, SIGQUIT}) session.signal(number);
  session.settle();
  ASSERT_TRUE(session.running()) << "ended by an ignored signal";
  session.send(kEnergyRun);
  ASSERT_EQ(session.waitForExit(20s), 0);
  EXPECT_NE(output.contents().find(" JOULES"), std::string::npos) << output.contents();
  expectModesRestored(session);
}

TEST(HostEdges, ABackgroundFilterRunsToItsEndWithoutTouchingTheTerminal) {
  ScratchFile input(kEnergyRun);
  ScratchFile output;
  TerminalSession session({.input = SessionInput::file,
                           .inputFile = input.path(),
                           .output = SessionOutput::file,
                           .outputFile = output.path(),
                           .job = SessionJob::background});
  std::optional<int> status = session.waitForExit(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, kStoppedInBackground) << "stopped by the terminal";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(withoutAddresses(output.contents()), expectedOutput("energy.txt"));
  EXPECT_EQ(session.rawOutput(), "") << "the terminal was written to";
  expectModesRestored(session);
}

TEST(HostEdges, ABackgroundJobThatUsesTheTerminalWaitsForTheForeground) {
  // Only standard output redirected: the program needs the terminal, so the
  // terminal stops it until it is in the foreground, before any mode is set.
  ScratchFile output;
  TerminalSession session({.output = SessionOutput::file,
                           .outputFile = output.path(),
                           .job = SessionJob::backgroundThenForeground});
  ASSERT_TRUE(session.waitUntil([&] {
    return output.contents().find("SELECT ONE OF THE ABOVE") != std::string::npos;
  })) << output.contents();
  session.settle();
  EXPECT_EQ(session.modes().c_lflag & ICANON, 0u) << "raw mode in the foreground";
  session.send("0");
  std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, kNeverStopped) << "set its modes from the background";
  EXPECT_EQ(*status, 0);
  expectModesRestored(session);
}

TEST(HostEdges, AnEndingSignalWhileOutputWaitsLeavesNoSynchronizedOutputOn) {
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session));
  // Every resize redraws in full; nothing is read meanwhile, so the terminal's
  // buffer fills and a redraw waits in the middle of its bytes.
  for (int resize = 0; resize < 100; ++resize) {
    session.signal(SIGWINCH);
    pause(5ms);
  }
  session.signal(SIGTERM);
  ASSERT_EQ(session.waitForExit(), 128 + SIGTERM);
  const std::string& output = session.rawOutput();
  ASSERT_GE(occurrences(output, "\x1b[?2026h"), 2u) << "no redraw happened";
  EXPECT_FALSE(modeLeftOn(output, "\x1b[?2026h", "\x1b[?2026l"));
  EXPECT_TRUE(session.cursor().visible);
  expectModesRestored(session);
}

TEST(HostEdges, No87SendsNoControlByteToTheTerminal) {
  const std::string value = "\x1b[?1049h\x1b]52;c;SGVsbG8=\a\x9b";
  TerminalSession session({.environment = {{"NO87", value}}});
  ASSERT_TRUE(waitForMenu(session));
  const std::string& output = session.rawOutput();
  // Esc, BEL and the C1 introducer as their code page 437 glyphs.
  EXPECT_EQ(output.rfind("\u2190[?1049h\u2190]52;c;SGVsbG8=\u2022\u00a2\r", 0), 0u)
      << output.substr(0, 40);
  EXPECT_EQ(output.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(output.find("\x1b]"), std::string::npos);
  EXPECT_EQ(output.find('\a'), std::string::npos);
  session.send("0");
  ASSERT_EQ(session.waitForExit(), 0);
  expectModesRestored(session);
}

TEST(HostEdges, AnEndingSignalDuringTheHandBackWaitsUntilTheModesAreBack) {
  TerminalSession session({.input = SessionInput::pipe});
  ASSERT_TRUE(waitForMenu(session));
  // The end of the input ends the program; its hand-back then waits for the
  // held output, and the signal arrives in the middle of it.
  session.holdOutput(true);
  session.closeInput();
  pause(300ms);
  session.signal(SIGTERM);
  pause(100ms);
  session.holdOutput(false);
  std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(*status == 0 || *status == 128 + SIGTERM) << *status;
  EXPECT_TRUE(session.cursor().visible);
  expectModesRestored(session);
}

TEST(HostEdges, APasteWithALineEndIsOneEntry) {
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session));
  session.send("4");
  ASSERT_TRUE(session.waitForText(10, 10, kVoltagePrompt));
  session.settle();
  session.paste("12\r34");
  session.settle();
  EXPECT_EQ(session.textAt(10, 10, 36), kVoltagePrompt + "1234");
  EXPECT_EQ(session.textAt(12, 10, 32), std::string(32, ' ')) << "the paste accepted an entry";
  session.send("\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt));
  EXPECT_EQ(session.textAt(10, 10, 36), kVoltagePrompt + "1234");
  session.send("1\r");
  ASSERT_TRUE(
      session.waitUntil([&] { return session.rowText(23).find("ANY KEY") != std::string::npos; }));
  session.send(" 0");
  ASSERT_EQ(session.waitForExit(), 0);
  expectModesRestored(session);
}

bool waitForVoltagePrompt(TerminalSession& session) {
  session.send("4");
  bool shown = session.waitForText(10, 10, kVoltagePrompt);
  session.settle();
  return shown;
}

// Every signal whose default action ends the process and that a handler can
// catch, the real-time ones included.
std::vector<int> endingSignals() {
  std::vector<int> numbers = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                              SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
  return numbers;
}

class HostEdgesEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(HostEdgesEndingSignal, HandsTheTerminalBackAndEndsWithTheSignalsStatus) {
  const int number = GetParam();
  if (number >= SIGRTMIN && underEmulator()) {
    GTEST_SKIP() << "a user-mode emulator numbers the real-time signals its own way";
  }
  for (bool inEntry : {false, true}) {
    SCOPED_TRACE(inEntry ? "in an entry" : "in the menu");
    TerminalSession session({.answerKittyQuery = true});
    ASSERT_TRUE(waitForMenu(session));
    if (inEntry) {
      ASSERT_TRUE(waitForVoltagePrompt(session));
      session.send("12");
      session.settle();
    }
    session.signal(number);
    EXPECT_EQ(session.waitForExit(), 128 + number);
    EXPECT_GE(occurrences(session.rawOutput(), "\x1b[>1u"), 1u);
    expectTerminalHandedBack(session);
  }
}

INSTANTIATE_TEST_SUITE_P(InATerminal, HostEdgesEndingSignal, ::testing::ValuesIn(endingSignals()),
                         [](const auto& info) {
                           const char* name = sigabbrev_np(info.param);
                           return name != nullptr ? std::string(name)
                                                  : "RT" + std::to_string(info.param - SIGRTMIN);
                         });

TEST(HostEdges, AFileSizeLimitOnThePrinterCopyStopsOnlyTheCopy) {
  ScratchFile printer;
  TerminalSession session(
      {.environment = {{"KELDRANE_PRINTER", printer.path()}}, .limits = {{RLIMIT_FSIZE, 0}}});
  ASSERT_TRUE(waitForMenu(session));
  ASSERT_TRUE(waitForVoltagePrompt(session));
  session.send("\x1b\x10");  // Ctrl+Alt+P: the printer copy on
  session.settle();
  session.send("7\r");
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt)) << "ended by the limit";
  EXPECT_EQ(printer.contents(), "");
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  expectTerminalHandedBack(session);
}

// A printer copy that cannot be opened or written: the run goes on to its
// normal end, and the failure is told once the terminal is the shell's again.
TEST(HostEdges, APrinterCopyThatFailsIsToldAndTheRunGoesOn) {
  char folderName[] = "/tmp/keldrane-printer-XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::filesystem::path folder = folderName;
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/full", folder / "full");
  std::ofstream(folder / "read-only") << "";
  std::filesystem::permissions(folder / "read-only", std::filesystem::perms::owner_read);
  struct Row {
    const char* name;
    std::filesystem::path printer;
    std::string reason;
    std::vector<std::pair<int, long>> limits;
  };
  std::vector<Row> rows = {
      {"a FIFO with no reader", folder / "fifo", "No such device or address", {}},
      {"a directory", folder, "Is a directory", {}},
      {"a missing folder", folder / "missing" / "copy.txt", "No such file or directory", {}},
      {"a symlink to /dev/full", folder / "full", "No space left on device", {}},
      {"a file over ulimit -f", folder / "limited", "File too large", {{RLIMIT_FSIZE, 0}}},
  };
  // The superuser writes a read-only file as any other.
  if (geteuid() != 0)
    rows.push_back({"a read-only file", folder / "read-only", "Permission denied", {}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TerminalSession session(
        {.environment = {{"KELDRANE_PRINTER", row.printer.string()}}, .limits = row.limits});
    ASSERT_TRUE(waitForMenu(session));
    ASSERT_TRUE(waitForVoltagePrompt(session));
    session.send("\x1b\x10");  // Ctrl+Alt+P: the printer copy on
    session.settle();
    session.send("41000\r");
    ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt)) << "ended by the printer";
    session.send("1\r");
    session.settle();
    session.send(" ");
    ASSERT_TRUE(waitForMenu(session));
    session.send("0");
    EXPECT_EQ(session.waitForExit(), 0);
    const std::string told = "keldrane: printer copy: " + row.printer.string() + ": " + row.reason;
    EXPECT_EQ(occurrences(session.rawOutput(), told), 1u) << session.rawOutput().substr(
        session.rawOutput().size() > 300 ? session.rawOutput().size() - 300 : 0);
    expectTerminalHandedBack(session);
  }
  std::filesystem::remove_all(folder);
}

TEST(HostEdges, TerminalRepliesArriveAsNothingInAnEntry) {
  // Late answers to another program's colour and version queries.
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session));
  session.send("\x1b]11;rgb:ffff/ffff/ffff\x1b\\");
  ASSERT_TRUE(waitForVoltagePrompt(session));
  session.send("\x1b]11;rgb:0000/0000/0000\x1b\\\x1bP>|xterm(1)\x1b\\\x1b]10;rgb:ffff/ffff/ffff\a");
  session.send("7");
  ASSERT_TRUE(session.waitForText(10, 10, kVoltagePrompt + "7"));
  session.settle();
  EXPECT_EQ(session.textAt(10, 10, 40), kVoltagePrompt + "7       ");
  EXPECT_EQ(session.bellCount(), 0);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

// Replies split by a slow link: their tails are no keys, so the "0"s of a
// colour reply never end the run at the menu.
TEST(HostEdges, RepliesSplitByGapsAtTheMenuAreNoKeys) {
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session));
  const std::vector<std::vector<std::string>> replies = {
      {"\x1b]11;rgb:0000/", "0000/0000\x1b\\"},
      {"\x1b]", "10;rgb:0000/0000/0000\a"},
      {"\x1b[?", "0u"},
      {"\x1b[", "?0u"},
      {"\x1bP>|XTerm(", "370)\x1b\\"},
  };
  for (const std::vector<std::string>& pieces : replies) {
    for (const std::string& piece : pieces) {
      session.send(piece);
      pause(60ms);
    }
  }
  session.settle();
  ASSERT_TRUE(session.running()) << "a reply's tail was the quit key";
  EXPECT_TRUE(menuShown(session));
  ASSERT_TRUE(waitForVoltagePrompt(session)) << "the menu did not take the next key alone";
  EXPECT_EQ(session.bellCount(), 0);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

// A paste far larger than the terminal hands over at once, whose "0" ends the
// run at the menu: the rest, still arriving when the program hands the
// terminal back, is dropped, so that the shell that reads next runs none of
// its lines.
TEST(HostEdges, TheTailOfALongPasteNeverReachesTheShell) {
  if (underEmulator()) GTEST_SKIP() << "the shell around the program would run under the emulator";
  char folderName[] = "/tmp/keldrane-paste-tail-XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::filesystem::path folder = folderName;
  TerminalSession session(
      {.program = "/bin/sh",
       .arguments = {"-c", "cd " + shellQuoted(folder) + " && " + ProgramCommand().shellText() +
                               "; exec /bin/sh"}});
  ASSERT_TRUE(waitForMenu(session));
  std::string lines = "0";
  for (int n = 1; n <= 1000; ++n) lines += "touch FILE_" + std::to_string(n) + "\r";
  session.paste(lines);
  // Typed once the terminal is the shell's again, a line reaches the shell:
  // once it has run, so would have the paste's lines before it.
  ASSERT_TRUE(session.waitUntil([&] { return (session.modes().c_lflag & ICANON) != 0; }, 10s))
      << "the terminal was not handed back";
  session.send("touch DONE\r");
  const bool done =
      session.waitUntil([&] { return std::filesystem::exists(folder / "DONE"); }, 10s);
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    made.push_back(entry.path().filename().string());
  }
  session.send("exit\r");
  EXPECT_EQ(session.waitForExit(), 0);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(done) << "the shell did not run the line typed after the paste";
  EXPECT_EQ(made, std::vector<std::string>{"DONE"}) << made.size() - 1 << " lines of the paste ran";
}

TEST(HostEdges, ARefusedPasteRingsOnce) {
  TerminalSession session;
  ASSERT_TRUE(waitForMenu(session));
  ASSERT_TRUE(waitForVoltagePrompt(session));
  // 255 characters fit on a line; the rest of the paste is refused. The
  // terminal hands a paste of this size over in a few reads at the most, and
  // a loaded machine may let the program catch up between them: each read
  // that the line editor waits for is one screen update, so one bell each,
  // never one for each of the 4745 refused characters.
  session.paste(std::string(5000, '1'));
  session.settle(300ms);
  const int bellsOfPaste = session.bellCount();
  EXPECT_GE(bellsOfPaste, 1);
  EXPECT_LE(bellsOfPaste, 4);
  session.send("\x1b[A");  // a refused key after the paste rings once more
  session.settle();
  EXPECT_EQ(session.bellCount(), bellsOfPaste + 1);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

TEST(HostEdges, TheNormalEndLeavesALightTerminalInItsOwnColours) {
  TerminalSession session({.lightBackground = true});
  ASSERT_TRUE(waitForMenu(session));
  session.send("0");
  ASSERT_EQ(session.waitForExit(), 0);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(session.cell(row, column).background, -1) << "row " << row << ", column " << column;
    }
  }
  // What the shell writes next comes in the terminal's colours too.
  const std::string& output = session.rawOutput();
  EXPECT_GT(output.rfind("\x1b[0m"), output.rfind("\x1b[0;")) << "colours not reset last";
  expectTerminalHandedBack(session);
}

// Continued, the program draws the whole screen once; after that each key
// sends only what it changed again, not the whole screen.
TEST(HostEdges, AfterAStopAndContinueEachKeyPaintsOnlyItsChange) {
  TerminalSession session({.job = SessionJob::shellForeground});
  ASSERT_TRUE(waitForVoltagePrompt(session));
  session.signal(SIGTSTP);
  session.settle();
  session.signal(SIGCONT);
  ASSERT_TRUE(session.waitUntil([&] { return (session.modes().c_lflag & ICANON) == 0; }))
      << "raw mode again";
  session.settle();
  std::string entry;
  for (char digit : std::string("123")) {
    SCOPED_TRACE(std::string("the digit ") + digit);
    entry += digit;
    const std::size_t before = session.rawOutput().size();
    session.send(std::string(1, digit));
    ASSERT_TRUE(session.waitForText(10, 10, kVoltagePrompt + entry));
    session.settle();
    // The whole screen is about 2,000 bytes; one digit and the cursor a few dozen.
    EXPECT_LT(session.rawOutput().size() - before, 200u);
  }
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

// As "keldrane </dev/tty >out": the keys come from the terminal opened for
// reading only, the printed text goes to the file, and the screen (its
// colours, the echo) is still drawn on the terminal.
TEST(HostEdges, AReadOnlyTerminalInputStillHasTheScreenDrawn) {
  TerminalSession session({.input = SessionInput::file,
                           .inputFile = "/dev/tty",
                           .output = SessionOutput::file,
                           .outputFile = "/dev/null"});
  EXPECT_TRUE(session.waitUntil([&] { return session.cell(12, 40).background == 0; }, 10s))
      << "nothing drawn";
  session.send("0");
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalHandedBack(session);
}

TEST(HostEdges, AStopOfTheWholeJobIsAlwaysContinuedByFg) {
  // Under a wrapper, as a script started from an interactive shell: the stop
  // reaches the wrapper and the program together, and the shell takes the
  // terminal back while the program is still handing it over.
  TerminalSession session({.job = SessionJob::underShell});
  ASSERT_TRUE(waitForMenu(session));
  for (int cycle = 0; cycle < 10; ++cycle) {
    SCOPED_TRACE("stop " + std::to_string(cycle + 1));
    const std::size_t before = session.rawOutput().size();
    // Every other time the terminal holds the output, so that the program is
    // still handing the terminal over when the shell has taken it.
    const bool held = cycle % 2 == 1;
    if (held) session.holdOutput(true);
    session.signalForegroundGroup(SIGTSTP);
    if (held) {
      pause(100ms);
      session.holdOutput(false);
    }
    // After "fg" the screen is drawn again in full.
    ASSERT_TRUE(session.waitUntil(
        [&] { return session.rawOutput().find("\x1b[?2026h", before) != std::string::npos; }, 3s))
        << "left stopped, or not redrawn";
    ASSERT_TRUE(waitForMenu(session));
  }
  session.send("0");
  std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value()) << "left stopped";
  EXPECT_EQ(*status, 0);
  expectTerminalHandedBack(session);
}

TEST(HostEdges, WithStandardInputRedirectedTheTerminalsCtrlCEndsTheRun) {
  // As "yes | keldrane": the keys come from the input, the terminal shows the
  // screen, and its Ctrl+C keeps its usual meaning.
  TerminalSession session({.input = SessionInput::file, .inputFile = "/dev/zero"});
  ASSERT_TRUE(waitForMenu(session));
  session.send("\x03");
  EXPECT_EQ(session.waitForExit(), 128 + SIGINT);
  expectTerminalHandedBack(session);
}

TEST(HostEdges, WithStandardInputRedirectedTheTerminalsCtrlZStopsAndFgRedraws) {
  TerminalSession session({.input = SessionInput::file,
                           .inputFile = "/dev/zero",
                           .job = SessionJob::underShell,
                           .shellWaitsForFg = true});
  ASSERT_TRUE(waitForMenu(session));
  session.send("typed at the screen");
  session.send("\x1a");
  ASSERT_TRUE(session.waitUntil([&] { return session.jobStopped(); }, 3s)) << "not stopped";
  // The stop hands the terminal back: its modes are the shell's meanwhile.
  EXPECT_NE(session.modes().c_lflag & ICANON, 0u);
  session.continueJob();
  ASSERT_TRUE(session.waitUntil([&] { return (session.modes().c_lflag & ICANON) == 0; }, 3s))
      << "not continued";
  ASSERT_TRUE(session.waitUntil([&] { return menuShown(session); }, 3s)) << "not redrawn";
  session.send("\x1c");  // Ctrl+\ ends it
  EXPECT_EQ(session.waitForExit(), 128 + SIGQUIT);
  // What was typed at the screen was nobody's and is not left for the shell.
  EXPECT_EQ(session.unreadInput(), 0);
  expectTerminalHandedBack(session);
}

// Address space so short that the program cannot even start: every limit
// ends with the loader's refusal, the line of the program's own, or a whole
// run, never with an abort, whatever part of the start-up runs out.
TEST(HostEdgesRedirected, OutOfMemoryAtStartUpIsALineAndStatus255) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#else
  if (underEmulator())
    GTEST_SKIP() << "the emulator needs more address space than the limits leave";
  int ranOut = 0;
  int whole = 0;
  for (long kib = 4096; kib <= 12288 && whole < 8; kib += 16) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    SessionOptions options;
    options.limits = {{RLIMIT_AS, kib * 1024}};
    RedirectedRun run = runRedirected("0", options);
    ASSERT_TRUE(run.status == 0 || run.status == 127 || run.status == 255)
        << "status " << run.status << ": " << run.errors;
    if (run.status == 255) {
      ++ranOut;
      EXPECT_TRUE(run.errors == "keldrane: out of memory\n" ||
                  run.output.find("Out of string space") != std::string::npos)
          << run.errors;
    }
    if (run.status == 0) ++whole;
  }
  EXPECT_GT(ranOut, 0) << "no limit ran out in the program itself";
  EXPECT_EQ(whole, 8) << "no limit let the program run";
#endif
}

TEST(HostEdges, OutOfMemoryInAPasteIsTheReportOfError14) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  if (underEmulator())
    GTEST_SKIP() << "the emulator needs more address space than the limit leaves";
  // The least address space in which the program shows its menu: a little
  // more memory anywhere after that runs out.
  std::optional<TerminalSession> session;
  for (long limit = 4L << 20; limit < 64L << 20; limit += 64L << 10) {
    session.emplace(SessionOptions{.limits = {{RLIMIT_AS, limit}}});
    if (session->waitUntil([&] { return menuShown(*session) || !session->running(); }, 5s) &&
        menuShown(*session)) {
      break;
    }
  }
  ASSERT_TRUE(waitForMenu(*session));
  session->send("4");
  // In small pieces, none after the hand-back: the terminal would echo them
  // over the screen.
  session->send("\x1b[200~");
  const std::string piece(64, '1');
  for (int sent = 0; sent < (1 << 20) / 64 && (session->modes().c_lflag & ICANON) == 0; ++sent) {
    session->send(piece);
  }
  session->send("\x1b[201~");
  std::optional<int> status = session->waitForExit(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 255);
  EXPECT_EQ(session->rawOutput().find("terminate called"), std::string::npos);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += session->rowText(row) + "\n";
  EXPECT_NE(screen.find("Out of string space in module"), std::string::npos) << screen;
  expectTerminalHandedBack(*session);
#endif
}

// At "HIT ANY KEY" a pause request is no key: the wait goes on and the pause
// waits for the next prompt. The printer-copy key is a key (0, 114) there, so
// it ends the wait, and its request waits for the next prompt too.
TEST(HostEdges, HostKeysAtHitAnyKeyWaitForTheLineEditor) {
  ScratchFile printer;
  TerminalSession session({.environment = {{"KELDRANE_PRINTER", printer.path()}}});
  ASSERT_TRUE(waitForMenu(session));
  ASSERT_TRUE(waitForVoltagePrompt(session));
  session.send("41000\r1\r");
  ASSERT_TRUE(
      session.waitUntil([&] { return session.rowText(23).find("ANY KEY") != std::string::npos; }));
  session.settle();
  session.send("\x1b\x13");  // Ctrl+Alt+S: the pause
  session.settle();
  ASSERT_NE(session.rowText(23).find("ANY KEY"), std::string::npos) << "the pause ended the wait";
  session.send("\x1b\x10");  // Ctrl+Alt+P: the printer copy
  ASSERT_TRUE(waitForMenu(session)) << "the printer-copy key did not end the wait";
  EXPECT_EQ(printer.contents(), "") << "acted on before the line editor waited";
  ASSERT_TRUE(waitForVoltagePrompt(session));
  for (const char* key : {"9", "7", "\r"}) {  // the 9 ends the pause and is dropped
    session.send(key);
    session.settle(60ms);
  }
  ASSERT_TRUE(session.waitForText(12, 10, kCapacitancePrompt));
  EXPECT_EQ(session.textAt(10, 10, 36), kVoltagePrompt + "7   ");
  EXPECT_NE(printer.contents().find("7"), std::string::npos) << "the printer copy is not on";
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

// tmux on a socket of the test's own, reading its pane as the user sees it.
class TmuxServer {
 public:
  TmuxServer() : socket_("/tmp/keldrane-tmux-" + std::to_string(getpid())) {}
  ~TmuxServer() {
    run("kill-server");
    std::filesystem::remove(socket_);
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  int run(const std::string& arguments) const {
    std::string command = "tmux -S " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
  }
  std::string pane() const {
    std::string command = "tmux -S " + socket_ + " capture-pane -p 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got = 0;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      pclose(pipe);
    }
    return text;
  }
  bool waitForPane(const std::string& part) const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (pane().find(part) != std::string::npos) return true;
      pause(50ms);
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(HostEdges, APasteThroughTmuxWithALineEndIsOneEntry) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TmuxServer tmux;
  ASSERT_EQ(tmux.run("new-session -d -x 80 -y 25 \"exec " + ProgramCommand().shellText() + "\""),
            0);
  ASSERT_TRUE(tmux.waitForPane("SELECT ONE OF THE ABOVE")) << tmux.pane();
  tmux.run("send-keys 4");
  ASSERT_TRUE(tmux.waitForPane(kVoltagePrompt.substr(0, 31))) << tmux.pane();
  ASSERT_EQ(tmux.run("set-buffer -- \"$(printf '12\\r34')\""), 0);
  tmux.run("paste-buffer -p");
  ASSERT_TRUE(tmux.waitForPane("1234")) << tmux.pane();
  pause(200ms);
  std::string pane = tmux.pane();
  EXPECT_NE(pane.find(kVoltagePrompt + "1234"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("ENTER CAPACITANCE"), std::string::npos) << "the paste accepted an entry";
}

// ---------------------------------------------------------------------------
// Closed and failing standard streams, in a terminal and without one. In a
// terminal, standard error is the terminal, and the program hands it back.

struct StreamEdge {
  const char* name;
  bool inTerminal;
  // With SessionOutput::file, a scratch file of the row's own; so is an
  // empty standardErrorFile.
  SessionOptions options;
  int status;
  const char* message;                   // what standard error says; empty: no report at all
  const char* expectedOutput = nullptr;  // the expected file of standard output, if any
  void (*handBack)(const TerminalSession&) = expectModesRestored;
};

void PrintTo(const StreamEdge& row, std::ostream* out) {
  *out << row.name;
}

const StreamEdge kStreamEdges[] = {
    {"ClosedInputInATerminal", true, {.input = SessionInput::closed}, 0, ""},
    {"ClosedInput", false, {.input = SessionInput::closed}, 0, "", "end_at_menu.txt"},
    {"ClosedOutputInATerminal",
     true,
     {.output = SessionOutput::closed},
     1,
     "keldrane: standard output: Bad file descriptor"},
    // As "ulimit -f 0; keldrane > out.txt" with the keys from the terminal.
    {"FileSizeLimitOnOutputInATerminal",
     true,
     {.output = SessionOutput::file, .limits = {{RLIMIT_FSIZE, 0}}},
     1,
     "keldrane: standard output: File too large",
     nullptr,
     expectTerminalHandedBack},
    {"FullOutput",
     false,
     {.output = SessionOutput::full},
     1,
     "keldrane: standard output: No space left on device\n"},
    {"ClosedOutput",
     false,
     {.output = SessionOutput::closed},
     1,
     "keldrane: standard output: Bad file descriptor\n"},
    {"GoneReaderWithPipeSignalIgnored",
     false,
     {.output = SessionOutput::goneReader, .ignoredSignals = {SIGPIPE}},
     1,
     "keldrane: standard output: Broken pipe\n"},
    // With its default action the pipe signal ends the program, as for any filter.
    {"GoneReader", false, {.output = SessionOutput::goneReader}, 128 + SIGPIPE, ""},
    // Both streams files over "ulimit -f 0": the message's write fails too,
    // and the file size signal does not end the program meanwhile.
    {"BothStreamsOverAFileSizeLimit",
     false,
     {.standardErrorFile = "", .output = SessionOutput::file, .limits = {{RLIMIT_FSIZE, 0}}},
     1,
     ""},
};

class HostEdgesStreams : public ::testing::TestWithParam<StreamEdge> {};

TEST_P(HostEdgesStreams, EndWithTheirStatusAndMessage) {
  const StreamEdge& row = GetParam();
  ScratchFile output;
  ScratchFile errors;
  SessionOptions options = row.options;
  if (options.output == SessionOutput::file) options.outputFile = output.path();
  if (options.standardErrorFile && options.standardErrorFile->empty()) {
    options.standardErrorFile = errors.path();
  }
  if (row.inTerminal) {
    TerminalSession session(options);
    std::optional<int> status = session.waitForExit(20s);
    ASSERT_TRUE(status.has_value()) << "hangs";
    EXPECT_EQ(*status, row.status);
    const std::string& shown = session.rawOutput();
    if (*row.message != 0) {
      EXPECT_NE(shown.find(row.message), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown.find("keldrane: "), std::string::npos) << "a report: " << shown;
    }
    EXPECT_TRUE(session.cursor().visible);
    row.handBack(session);
  } else {
    // The keys of a whole calculation, unless standard input is closed.
    RedirectedRun run =
        runRedirected(options.input == SessionInput::closed ? "" : kEnergyRun, options);
    ASSERT_NE(run.status, -1) << "hangs";
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.errors, row.message);
    if (row.expectedOutput != nullptr) {
      EXPECT_EQ(run.output, expectedOutput(row.expectedOutput));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllHosts, HostEdgesStreams, ::testing::ValuesIn(kStreamEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rows without a terminal.

TEST(HostEdgesRedirected, SignalsIgnoredByTheCallerStayIgnored) {
  SessionOptions options;
  options.ignoredSignals = {SIGHUP, SIGINT, SIGQUIT};
  RedirectedRun run = runRedirected(kEnergyRun, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(withoutAddresses(run.output), expectedOutput("energy.txt"));
}

TEST(HostEdgesRedirected, No87IsWrittenUnchanged) {
  const std::string value = "\x1b[?1049h\x1b]52;c;SGVsbG8=\a\x9b";
  SessionOptions options;
  options.environment = {{"NO87", value}};
  RedirectedRun run = runRedirected("0", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind(value + "\r\n", 0), 0u);
}

TEST(HostEdgesRedirected, ALargeInputIsReadAsItIsUsed) {
  // Keys the menu ignores, then the quit key: the same output as the quit key
  // alone. A file, so that the test's own copy of the bytes is not counted.
  ScratchFile filled;
  {
    std::ofstream file(filled.path(), std::ios::binary);
    const std::string block(64 << 10, 'x');
    for (int i = 0; i < 64; ++i) file << block;  // 4 MiB
    file << '0';
  }
  // Under the address sanitizer freed memory is held back for a while; that
  // is the sanitizer's, not the program's, so it is switched off here.
  SessionOptions options;
  options.environment = {{"ASAN_OPTIONS", "quarantine_size_mb=0"}};
  RedirectedRun plain = runRedirected("0", options);
  options.input = SessionInput::file;
  options.inputFile = filled.path();
  options.timeout = 100s;
  RedirectedRun run = runRedirected("", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, plain.output);
  // What the program reads ahead costs memory; a few thousand keys are a few KiB.
  EXPECT_LT(run.peakMemoryKiB - plain.peakMemoryKiB, 2048)
      << run.peakMemoryKiB << " KiB against " << plain.peakMemoryKiB << " KiB";
}

}  // namespace
}  // namespace keldrane::e2e
