// The program at the edges of the host, as shells, scripts and terminals treat
// it: stops and continues, signals ignored by the caller, failing and closed
// streams, background jobs, signals while output waits, hostile environment
// values, endless input and pastes. Each row ends with the terminal's modes as
// they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

TEST(HostEdges, AClosedStandardInputInATerminalEndsNormally) {
  TerminalSession session({.input = SessionInput::closed});
  std::optional<int> status = session.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "hangs";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(session.cursor().visible);
  expectModesRestored(session);
}

TEST(HostEdges, AClosedStandardOutputInATerminalIsAWriteError) {
  TerminalSession session({.output = SessionOutput::closed});
  std::optional<int> status = session.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "hangs";
  EXPECT_EQ(*status, 1);
  // Standard error is the terminal.
  EXPECT_NE(session.rawOutput().find("keldrane: standard output: Bad file descriptor"),
            std::string::npos)
      << session.rawOutput();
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
// Rows without a terminal.

struct FailingOutput {
  const char* name;
  OutputTarget target;
  bool pipeSignalIgnored;
  int status;
  const char* message;
};

void PrintTo(const FailingOutput& row, std::ostream* out) {
  *out << row.name;
}

const FailingOutput kFailingOutputs[] = {
    {"Full", OutputTarget::full, false, 1, "keldrane: standard output: No space left on device\n"},
    {"Closed", OutputTarget::closed, false, 1, "keldrane: standard output: Bad file descriptor\n"},
    {"GoneReaderWithPipeSignalIgnored", OutputTarget::goneReader, true, 1,
     "keldrane: standard output: Broken pipe\n"},
    // With its default action the pipe signal ends the program, as for any filter.
    {"GoneReader", OutputTarget::goneReader, false, 128 + SIGPIPE, ""},
};

class HostEdgesFailingOutput : public ::testing::TestWithParam<FailingOutput> {};

TEST_P(HostEdgesFailingOutput, EndsWithTheErrorStatusAndMessage) {
  const FailingOutput& row = GetParam();
  RedirectedOptions options;
  options.output = row.target;
  if (row.pipeSignalIgnored) options.ignoredSignals = {SIGPIPE};
  RedirectedRun run = runRedirected(kEnergyRun, options);
  EXPECT_EQ(run.status, row.status);
  EXPECT_EQ(run.errors, row.message);
}

INSTANTIATE_TEST_SUITE_P(Redirected, HostEdgesFailingOutput, ::testing::ValuesIn(kFailingOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostEdgesRedirected, AClosedStandardInputWithoutATerminalEndsNormally) {
  RedirectedOptions options;
  options.inputClosed = true;
  RedirectedRun run = runRedirected("", options);
  ASSERT_NE(run.status, -1) << "hangs";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expectedOutput("end_at_menu.txt"));
  EXPECT_EQ(run.errors, "");
}

TEST(HostEdgesRedirected, SignalsIgnoredByTheCallerStayIgnored) {
  RedirectedOptions options;
  options.ignoredSignals = {SIGHUP, SIGINT, SIGQUIT};
  RedirectedRun run = runRedirected(kEnergyRun, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(withoutAddresses(run.output), expectedOutput("energy.txt"));
}

TEST(HostEdgesRedirected, No87IsWrittenUnchanged) {
  const std::string value = "\x1b[?1049h\x1b]52;c;SGVsbG8=\a\x9b";
  RedirectedOptions options;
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
  RedirectedOptions options;
  options.environment = {{"ASAN_OPTIONS", "quarantine_size_mb=0"}};
  RedirectedRun plain = runRedirected("0", options);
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
