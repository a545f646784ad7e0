#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program_launch.h"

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
  // Every timeout here counts the time the program had to run, stretched by
  // KELDRANE_E2E_TIME_SCALE (see Deadline in the .cpp).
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
  // With SessionOptions::shellWaitsForFg: whether the shell holds the job
  // stopped, its terminal taken back, for a continueJob() not yet sent.
  bool jobStopped();
  // The shell's "fg" for the stop that jobStopped() reported.
  void continueJob();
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
  int jobStops_ = -1;   // the test's ends of the pipes of the shell's job control
  int jobContinues_ = -1;
  bool jobStopReported_ = false;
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
