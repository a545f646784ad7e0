#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace keldrane::e2e {

using namespace std::chrono_literals;

// One cell as the terminal emulator shows it.
struct ScreenCell {
  char32_t character = U' ';
  int foreground = -1;  // palette index 0..15, or -1 for the default colour
  int background = -1;
  bool blink = false;
};

struct CursorState {
  int row = 1;  // 1-based, like the program's own positions
  int column = 1;
  bool visible = true;
  int shape = 0;  // libvterm's shape: 1 block, 2 underline, 3 bar
};

// Where the program's standard input comes from.
enum class SessionInput {
  terminal,  // the pseudo-terminal
  file,      // the file named by inputFile
  pipe,      // a pipe that the test writes with sendInput and ends with closeInput
  closed,    // no standard input at all
};

// Where the program's standard output goes.
enum class SessionOutput {
  terminal,    // the pseudo-terminal
  file,        // the file named by outputFile
  closed,      // no standard output at all
  goneReader,  // a pipe whose reader has gone
};

// How the shell runs the program.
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
  // the terminal back with its own modes, waits a moment and gives it back
  // with a continue to the whole job, as "fg" does.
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
  int rows = 25;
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
  // Resource limits (RLIMIT_AS, RLIMIT_FSIZE, ...) set on the program, soft and hard.
  std::vector<std::pair<int, long>> limits;
  // The terminal model's default colours are black on white, as in a light terminal.
  bool lightBackground = false;
};

inline constexpr int kStoppedInBackground = 99;
inline constexpr int kNeverStopped = 98;

// The real keldrane binary in a pseudo-terminal, its output fed to libvterm,
// keys written to the master side.
class TerminalSession {
 public:
  explicit TerminalSession(SessionOptions options = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void send(std::string_view bytes);
  // Pastes as the emulator does: between the bracketed paste markers when the
  // program asked for them, as typed text otherwise.
  void paste(std::string_view text);
  // Suspends or resumes the terminal's output, as XOFF and XON do: the
  // program's writes wait meanwhile.
  void holdOutput(bool held);
  void sendInput(std::string_view bytes);  // to the standard input pipe
  void closeInput();
  // Reads output until the condition holds or the timeout passes; true if it held.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
  bool waitForText(int row, int column, std::string_view text,
                   std::chrono::milliseconds timeout = 5s);
  // Reads output until nothing arrives for the quiet period.
  void settle(std::chrono::milliseconds quiet = 150ms, std::chrono::milliseconds limit = 5s);

  std::string rowText(int row) const;  // UTF-8, trailing blanks kept, 1-based
  std::string textAt(int row, int column, int length) const;
  ScreenCell cell(int row, int column) const;
  CursorState cursor() const;
  int bellCount() const { return bells_; }

  void resize(int rows, int columns);
  void signal(int number);
  // To the terminal's foreground process group, as the shell's job control does.
  void signalForegroundGroup(int number);
  // How many bytes the terminal holds that nobody has read yet.
  int unreadInput() const;
  void closeMaster();
  // Waits for the program to end; its exit status, or 128 + signal, or nullopt on timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s);
  bool running();

  // The pseudo-terminal's modes as they are now (read through the master).
  termios modes() const;
  const termios& modesAtStart() const { return modesAtStart_; }
  const std::string& rawOutput() const { return raw_; }

 private:
  bool pump(std::chrono::milliseconds wait);
  void answerKittyQueries();
  static int onSetTermProp(int prop, void* value, void* user);
  static int onBell(void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  int master_ = -1;
  int inputPipe_ = -1;  // the test's end of the standard input pipe
  pid_t child_ = -1;
  std::optional<int> exitStatus_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  int bells_ = 0;
  termios modesAtStart_{};
  std::string raw_;
  bool answerKittyQuery_ = false;
  bool shellForeground_ = false;
  std::size_t kittyQueryScan_ = 0;  // raw_ before this offset holds no unanswered query
};

// Every cell of a 80 x 25 screen that holds a character other than a blank.
std::vector<std::pair<int, int>> nonBlankCells(const TerminalSession& session);

}  // namespace keldrane::e2e
