#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_command.h"

namespace keldrane::e2e {

// How a test starts the real binary, in a pseudo-terminal (TerminalSession)
// or without any terminal (runRedirected): the same options for both, so
// that one row of cases can run either way.

// Where the program's standard input comes from.
enum class SessionInput {
  terminal,  // the pseudo-terminal; without a terminal, the pipe of the run's input bytes
  file,      // the file named by inputFile
  pipe,      // a pipe that the test writes (sendInput and closeInput, or the run's input bytes)
  closed,    // no standard input at all
};

// Where the program's standard output goes.
enum class SessionOutput {
  terminal,    // the pseudo-terminal; without a terminal, the pipe the run reads
  file,        // the file named by outputFile
  pipe,        // a pipe that the test reads (runRedirected only)
  closed,      // no standard output at all
  full,        // /dev/full: every write fails with ENOSPC
  goneReader,  // a pipe whose reader has gone
};

// How the shell runs the program; in a pseudo-terminal only.
enum class SessionJob {
  foreground,
  // In a process group of its own beside the foreground one, as a shell starts
  // a job with "&"; the terminal is still its controlling terminal. If the
  // terminal stops it, it is killed and the status is kStoppedInBackground.
  background,
  // The same, but a job that the terminal stops is brought to the foreground
  // and continued, as the shell's "fg" does; one that is never stopped ends
  // with kNeverStopped.
  backgroundThenForeground,
  // Under a wrapper process, both a job of their own in the foreground, as an
  // interactive shell starts a script; when the job stops, the "shell" takes
  // the terminal back with its own modes, waits a moment (or, with
  // shellWaitsForFg, for the test's word) and gives it back with a continue
  // to the whole job, as "fg" does.
  underShell,
  // As a shell runs a job in the foreground: a process group of its own that
  // the terminal serves, beside the shell's, so that a stop really stops it
  // (a session leader's own group is orphaned, and the kernel discards its
  // stops). signal() goes to the terminal's foreground group, as the
  // terminal's own signals do.
  shellForeground,
};

struct SessionOptions {
  std::string program;                           // the binary to run; empty: the one just built
  std::vector<std::string> arguments;            // after the program name
  std::optional<std::string> standardErrorFile;  // redirect standard error into this file
  int rows = 25;                                 // the pseudo-terminal's size
  int columns = 80;
  std::map<std::string, std::string> environment;  // added to a minimal environment
  SessionInput input = SessionInput::terminal;
  std::string inputFile;  // with SessionInput::file
  SessionOutput output = SessionOutput::terminal;
  std::string outputFile;   // with SessionOutput::file
  std::string shownBefore;  // what the terminal already shows when the program starts
  // Answer the kitty keyboard query "CSI ? u" with "CSI ? 0 u", as a terminal
  // of that protocol does, ahead of any reply of the emulator to later output.
  bool answerKittyQuery = false;
  std::vector<int> ignoredSignals;  // ignored when the program starts, as nohup or trap '' do
  SessionJob job = SessionJob::foreground;
  // With SessionJob::underShell: once the whole job has stopped and the shell
  // has the terminal back, the shell reports the stop and holds the job
  // stopped until the test continues it (TerminalSession::continueJob), as a
  // user types "fg" when ready.
  bool shellWaitsForFg = false;
  // Resource limits (RLIMIT_AS, RLIMIT_FSIZE, ...) set on the program, soft and hard.
  std::vector<std::pair<int, long>> limits;
  // The terminal model's default colours are black on white, as in a light terminal.
  bool lightBackground = false;
  // Without a terminal, how long the run may take: only to catch a hang.
  std::chrono::milliseconds timeout{20000};
};

inline constexpr int kStoppedInBackground = 99;
inline constexpr int kNeverStopped = 98;

// The test's ends of the child's pipes, as the child sees them; -1 for none.
struct ChildPipes {
  int input = -1;   // read end of the standard input pipe
  int output = -1;  // write end of the standard output pipe
  int errors = -1;  // write end of the standard error pipe
  // With shellWaitsForFg, the shell's ends of the pipes of its job control:
  int jobStops = -1;      // write end: one byte for each stop of the job
  int jobContinues = -1;  // read end: one byte for each "fg"; its end means "fg" too
};

// In the child, between fork and exec: its standard streams as the options
// say (those left to the terminal stay the controlling terminal's, or take
// the pipes), the default pipe signal and the ignored ones, a minimal
// environment (TERM too in a terminal), the limits, the job, then the
// program. Never returns.
[[noreturn]] void launchProgram(const SessionOptions& options, const ChildPipes& pipes,
                                bool inTerminal, const ProgramCommand& command);

}  // namespace keldrane::e2e
