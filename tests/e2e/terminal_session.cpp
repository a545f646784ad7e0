/*
 * Runs a program on a pseudo-terminal and feeds its output to libvterm, whose cells the tests read
 * as the screen. Output is read in pump alone, so the screen is as old as the last pump, and the
 * waits pump between their checks. What the emulator has to say, such as a cursor report, goes
 * back through onOutput as if typed. running() reaps the child and keeps its exit status for the
 * other methods.
 */
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace keldrane::e2e {
namespace {

// The deadline of one of a session's waits, in the time that this process
// and the program had to run. KELDRANE_E2E_TIME_SCALE, a factor of 1 or more
// (1 when unset), stretches every span for a slow machine. A look at the
// clock that comes more than a second after the last one means that the
// machine, or this process, was held still (a paused virtual machine, a
// frozen group, swapping): the program was most likely held with it, and the
// time held is added, not counted against it.
class Deadline {
 public:
  // end_ is computed from last_, which works because last_ is declared first and so initialized
  // first. A span of 10 s with a factor of 2.5 ends after 25 s.
  explicit Deadline(std::chrono::milliseconds span)
      : end_(last_ + std::chrono::duration_cast<std::chrono::milliseconds>(span * factor())) {}

  // If two looks are 5 s apart, the end moves back by 5 s. A caller must therefore look more than
  // once a second, or its own waiting is taken for time held still.
  bool passed() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ > kHeldStill) end_ += now - last_;
    last_ = now;
    return now >= end_;
  }

 private:
  static constexpr std::chrono::seconds kHeldStill{1};

  static double factor() {
    static const double value = [] {
      const char* setting = std::getenv("KELDRANE_E2E_TIME_SCALE");
      const double read = setting != nullptr ? std::strtod(setting, nullptr) : 1.0;
      // Unreadable text is read as 0 and, like every factor below 1, counts as 1, so the setting
      // can lengthen spans but not shorten them.
      return read > 1.0 ? read : 1.0;
    }();
    return value;
  }

  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point end_;
};

// Appends one code point as one to four bytes: U+00E9 becomes C3 A9, and U+2588 becomes E2 96 88.
void appendUtf8(std::string& out, char32_t c) {
  auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  auto v = static_cast<std::uint32_t>(c);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

// Returns -1 for the terminal's default colour, the index of an indexed one, and otherwise the
// first of the 16 palette entries with the same RGB value. The default is tested first because
// such a colour may carry an RGB value that also matches an entry.
int paletteIndex(VTermScreen* screen, VTerm* vterm, const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  (void)screen;
  VTermState* state = vterm_obtain_state(vterm);
  for (int index = 0; index < 16; ++index) {
    VTermColor entry;
    vterm_state_get_palette_color(state, index, &entry);
    if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
        entry.rgb.blue == colour.rgb.blue) {
      return index;
    }
  }
  return 100;  // a colour outside the 16-colour palette
}

}  // namespace

// Sets up the emulator first, then the pipes and the pseudo-terminal, and forks last, so the child
// inherits descriptors that are ready and the emulator can take its first output.
TerminalSession::TerminalSession(SessionOptions options)
    : rows_(options.rows),
      columns_(options.columns),
      answerKittyQuery_(options.answerKittyQuery),
      shellForeground_(options.job == SessionJob::shellForeground) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer and not a copy, so the table must outlive every session. It also
  // keeps this, so a session must stay at its address.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    return onSetTermProp(static_cast<int>(prop), value, user);
  };
  callbacks.bell = onBell;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  if (options.lightBackground) {
    VTermColor black;
    VTermColor white;
    vterm_color_rgb(&black, 0, 0, 0);
    vterm_color_rgb(&white, 255, 255, 255);
    vterm_state_set_default_colors(vterm_obtain_state(vterm_), &black, &white);
  }
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vterm_, onOutput, this);
  // Goes to the emulator alone and not into raw_, which therefore holds only what came through the
  // terminal.
  if (!options.shownBefore.empty()) {
    vterm_input_write(vterm_, options.shownBefore.data(), options.shownBefore.size());
  }

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (options.output == SessionOutput::pipe) {
    throw std::invalid_argument("a terminal session has no reader of a standard output pipe");
  }
  int inputPipe[2] = {-1, -1};
  if (options.input == SessionInput::pipe && pipe2(inputPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int jobStops[2] = {-1, -1};
  int jobContinues[2] = {-1, -1};
  // Stop reports travel from the shell to the test, and the word to continue travels the other
  // way.
  if (options.job == SessionJob::underShell && options.shellWaitsForFg &&
      (pipe2(jobStops, O_CLOEXEC) != 0 || pipe2(jobContinues, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  // The modes are read before the child exists: read after the fork, they
  // could already be the program's raw mode.
  const ProgramCommand command(options.program, options.arguments);
  int terminal = -1;
  if (openpty(&master_, &terminal, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(terminal, &modesAtStart_);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    close(master_);
    // Only the test holds these ends: the shell sees the end of its word.
    if (jobStops[0] >= 0) close(jobStops[0]);
    if (jobContinues[1] >= 0) close(jobContinues[1]);
    // login_tty starts a new session with this terminal as its controlling terminal and as
    // descriptors 0 to 2. On failure _exit leaves without running the exit handlers and flushing
    // the buffers copied from the test process.
    if (login_tty(terminal) != 0) _exit(127);
    launchProgram(
        options,
        ChildPipes{.input = inputPipe[0], .jobStops = jobStops[1], .jobContinues = jobContinues[0]},
        true, command);
  }
  // With the slave side still open here, the master would not report a hang-up once the program
  // has ended.
  close(terminal);
  if (inputPipe[0] >= 0) close(inputPipe[0]);
  inputPipe_ = inputPipe[1];
  if (jobStops[1] >= 0) close(jobStops[1]);
  if (jobContinues[0] >= 0) close(jobContinues[0]);
  jobStops_ = jobStops[0];
  jobContinues_ = jobContinues[1];
  // Without this, jobStopped would block until the shell reports a stop instead of answering at
  // once.
  if (jobStops_ >= 0) fcntl(jobStops_, F_SETFL, fcntl(jobStops_, F_GETFL) | O_NONBLOCK);
  // pump reads until nothing is left and send writes until the terminal is full; both need EAGAIN
  // at that point instead of blocking.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TerminalSession::~TerminalSession() {
  // Once an exit status is recorded the child has been reaped and its number may belong to another
  // process, so it is not signalled.
  if (child_ > 0 && !exitStatus_) {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (inputPipe_ >= 0) close(inputPipe_);
  if (jobStops_ >= 0) close(jobStops_);
  if (jobContinues_ >= 0) close(jobContinues_);
  vterm_free(vterm_);
}

// Called from within vterm_input_write; records the cursor's visibility and shape for cursor(),
// which gets only the position from libvterm.
int TerminalSession::onSetTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<TerminalSession*>(user);
  auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = v->number;
  return 1;
}

int TerminalSession::onBell(void* user) {
  static_cast<TerminalSession*>(user)->bells_ += 1;
  return 1;
}

// Carries the emulator's replies and paste markers to the program's input; after closeMaster they
// are dropped.
void TerminalSession::onOutput(const char* bytes, std::size_t length, void* user) {
  auto* self = static_cast<TerminalSession*>(user);
  if (self->master_ >= 0) {
    [[maybe_unused]] ssize_t ignored = write(self->master_, bytes, length);
  }
}

// Writes in as many parts as the terminal takes. While it is full, pumping drains the program's
// output, since a program stuck on its own writing would not get round to reading.
void TerminalSession::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(master_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A full terminal whose reader has ended takes nothing more, ever.
      if (!running()) return;
      pump(1ms);
    } else {
      return;
    }
  }
}

// libvterm adds the paste markers, by way of onOutput, only if the program has switched bracketed
// paste on and that output has already been pumped.
void TerminalSession::paste(std::string_view text) {
  vterm_keyboard_start_paste(vterm_);
  send(text);
  vterm_keyboard_end_paste(vterm_);
}

// Suspends or resumes the terminal's output as Ctrl+S and Ctrl+Q would. O_NOCTTY keeps the slave
// side from becoming the test's own controlling terminal.
void TerminalSession::holdOutput(bool held) {
  int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) throw std::runtime_error("cannot open the terminal's slave side");
  tcflow(terminal, held ? TCOOFF : TCOON);
  close(terminal);
}

// For sessions with a pipe as input; without one, or after closeInput, the first write fails and
// the bytes are dropped.
void TerminalSession::sendInput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(inputPipe_, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalSession::closeInput() {
  if (inputPipe_ >= 0) close(inputPipe_);
  // Keeps the destructor from closing the number a second time, when it might already belong to
  // another file.
  inputPipe_ = -1;
}

// Waits at most the given time for the first bytes, then takes everything that is there. False
// means that nothing was read: a quiet terminal, one that has hung up, or a closed master.
bool TerminalSession::pump(std::chrono::milliseconds wait) {
  if (master_ < 0) return false;
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[8192];
  bool any = false;
  for (;;) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    raw_.append(buffer, static_cast<std::size_t>(got));
    if (answerKittyQuery_) answerKittyQueries();
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
    any = true;
  }
  vterm_screen_flush_damage(screen_);
  return any;
}

// Called before the new output goes to libvterm, so the answer precedes the
// emulator's own replies (the cursor report) to what follows the query.
void TerminalSession::answerKittyQueries() {
  static constexpr std::string_view kQuery = "\x1b[?u";
  static constexpr std::string_view kAnswer = "\x1b[?0u";
  for (std::size_t at = raw_.find(kQuery, kittyQueryScan_); at != std::string::npos;
       at = raw_.find(kQuery, kittyQueryScan_)) {
    [[maybe_unused]] ssize_t ignored = write(master_, kAnswer.data(), kAnswer.size());
    kittyQueryScan_ = at + kQuery.size();
  }
  // A query cut off at the end of this read is found with the next one.
  if (raw_.size() >= kQuery.size()) {
    // Keeps the last three bytes for the next search, as a four-byte query may have begun there:
    // after 100 bytes it resumes at 97. The maximum keeps it from going back into a query already
    // answered.
    kittyQueryScan_ = std::max(kittyQueryScan_, raw_.size() - (kQuery.size() - 1));
  }
}

// Checks the condition before any pumping, so one that already holds returns at once, judged on
// the screen as last read.
bool TerminalSession::waitUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  while (!condition()) {
    if (deadline.passed()) {
      // Output that came while this process waited for the CPU is read before
      // the verdict: the screen checked last may be long out of date.
      while (pump(0ms)) {
      }
      return condition();
    }
    pump(10ms);
  }
  return true;
}

bool TerminalSession::waitForText(int row, int column, std::string_view text,
                                  std::chrono::milliseconds timeout) {
  // The byte count serves as the number of cells, so the text must be plain ASCII.
  return waitUntil([&] { return textAt(row, column, static_cast<int>(text.size())) == text; },
                   timeout);
}

// Returns after the first quiet spell without output; the limit ends the wait for a program that
// keeps writing. The caller is not told which it was.
void TerminalSession::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  Deadline deadline(limit);
  while (!deadline.passed()) {
    if (!pump(quiet)) return;
  }
}

ScreenCell TerminalSession::cell(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  ScreenCell cell;
  // A cell never written holds 0 and reads as a blank, so erased areas and printed spaces compare
  // equal.
  cell.character = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  cell.foreground = paletteIndex(screen_, vterm_, raw.fg, true);
  cell.background = paletteIndex(screen_, vterm_, raw.bg, false);
  cell.blink = raw.attrs.blink != 0;
  return cell;
}

// Stops at the right edge: 10 cells asked for from column 78 of 80 give 3.
std::string TerminalSession::textAt(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= columns_; ++c) {
    appendUtf8(text, cell(row, c).character);
  }
  return text;
}

std::string TerminalSession::rowText(int row) const {
  return textAt(row, 1, columns_);
}

CursorState TerminalSession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return CursorState{position.row + 1, position.col + 1, cursorVisible_, cursorShape_};
}

void TerminalSession::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the kernel tells the program, so what is redrawn for the new
  // size meets a grid that fits it.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

// With the shell in the foreground the signal goes to the terminal's whole foreground group, which
// a negative number addresses; otherwise, or if no group is found, to the child alone.
void TerminalSession::signal(int number) {
  if (child_ <= 0) return;
  pid_t foreground = shellForeground_ ? tcgetpgrp(master_) : -1;
  if (foreground > 0) {
    kill(-foreground, number);
  } else {
    kill(child_, number);
  }
}

void TerminalSession::signalForegroundGroup(int number) {
  pid_t group = tcgetpgrp(master_);
  // The check matters: a group of 0 would make this kill(0, number), which signals the test's own
  // group.
  if (group > 0) kill(-group, number);
}

// Asks on the slave side, where the count is of input the program has not read; on the master it
// would be of the program's output.
int TerminalSession::unreadInput() const {
  int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) throw std::runtime_error("cannot open the terminal's slave side");
  int count = 0;
  ioctl(terminal, FIONREAD, &count);
  close(terminal);
  return count;
}

// Hangs the terminal up. The -1 turns later pumps and emulator replies into no-ops.
void TerminalSession::closeMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

bool TerminalSession::running() {
  // A child can be reaped once only; a second waitpid would fail and be taken for a running
  // program.
  if (exitStatus_) return false;
  int status = 0;
  pid_t done = waitpid(child_, &status, WNOHANG);
  if (done == child_) {
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// Pumps while it waits, because a program blocked on a full terminal could not reach its exit. On
// nullopt the program is left running and the wait can be repeated.
std::optional<int> TerminalSession::waitForExit(std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  while (running()) {
    if (deadline.passed()) return std::nullopt;
    pump(10ms);
  }
  // Collects output written just before the exit, so the screen and raw_ are complete for the
  // checks that follow.
  while (pump(20ms)) {
  }
  return exitStatus_;
}

bool TerminalSession::jobStopped() {
  char stop = 0;
  // Takes one report and remembers it until continueJob, so repeated questions about the same stop
  // get the same answer.
  if (!jobStopReported_ && jobStops_ >= 0 && read(jobStops_, &stop, 1) == 1) {
    jobStopReported_ = true;
  }
  return jobStopReported_;
}

void TerminalSession::continueJob() {
  // The call also consumes the pending report, which would otherwise be taken later for a new
  // stop.
  if (!jobStopped()) throw std::logic_error("no stopped job to continue");
  const char fg = 'f';
  if (write(jobContinues_, &fg, 1) != 1) throw std::runtime_error("the shell is gone");
  jobStopReported_ = false;
}

termios TerminalSession::modes() const {
  termios now{};
  // On Linux the master answers with the slave's modes, so they can still be read after the
  // program has ended.
  tcgetattr(master_, &now);
  return now;
}

// Lists the 1-based positions row by row over a fixed 25 by 80 area, whatever the session's size.
std::vector<std::pair<int, int>> nonBlankCells(const TerminalSession& session) {
  std::vector<std::pair<int, int>> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (session.cell(row, column).character != U' ') cells.emplace_back(row, column);
    }
  }
  return cells;
}

}  // namespace keldrane::e2e
