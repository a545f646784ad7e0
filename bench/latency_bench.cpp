// The real binary in a pseudo-terminal: key-to-screen latency, CPU time while
// it waits, start-up time and peak resident memory. Usage: latency_bench
// <path to keldrane>. Prints one "FIGURE" line per figure.
//
// A key's update is over when the output has been quiet for a while; its
// latency runs from the write of the key to the arrival of its last byte, so
// the quiet period itself is not counted.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"

namespace {

using keldrane::bench::median;
using keldrane::bench::printFigure;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The wipe pauses 4 ms after each of its 24 row pairs.
// Unchanged blanks are skipped, so words arrive apart: each screen is known by
// one word of its last text, and is complete when the output then goes quiet.
constexpr auto kWipePauses = 24 * 4ms;
constexpr const char* kMenuLastText = "ABOVE";
constexpr const char* kFirstPromptText = "VOLTAGE";
constexpr const char* kContinueText = "CONTINUE...";

double microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

// What one key (or the start) produced: the first and last byte's arrival.
struct Burst {
  Clock::time_point sent;
  std::optional<Clock::time_point> first;
  Clock::time_point last;
  std::string bytes;
  double toFirst() const { return first ? microseconds(*first - sent) : -1; }
  double toLast() const { return first ? microseconds(last - sent) : -1; }
};

// A program in a pseudo-terminal of 80 x 25 that answers cursor-position
// requests at once, as a terminal does.
class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& argv) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error("forkpty failed");
    if (child_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (child_ > 0 && !reaped_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid() const { return child_; }
  Clock::time_point started() const { return started_; }

  // Writes the key and gathers its output until quiet for the period.
  Burst press(const std::string& key, std::chrono::milliseconds quiet) {
    Burst burst;
    burst.sent = Clock::now();
    if (::write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
      throw std::runtime_error("write to the pseudo-terminal failed");
    }
    gather(burst, quiet, "");
    return burst;
  }

  // Writes the key and gathers its output until the text has appeared and
  // the output is then quiet for the period.
  Burst pressUntil(const std::string& key, const std::string& text,
                   std::chrono::milliseconds quiet) {
    Burst burst;
    burst.sent = Clock::now();
    if (::write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
      throw std::runtime_error("write to the pseudo-terminal failed");
    }
    gather(burst, quiet, text);
    return burst;
  }

  // Gathers output until the text has appeared and the output is then quiet.
  Burst awaitText(const std::string& text, std::chrono::milliseconds quiet,
                  Clock::time_point since) {
    Burst burst;
    burst.sent = since;
    gather(burst, quiet, text);
    return burst;
  }

  // Drains output for the duration, answering nothing but cursor requests.
  void idle(std::chrono::milliseconds duration) {
    Burst ignored;
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      readOnce(ignored, std::max(left, 1ms));
    }
  }

  // CPU time the child has used so far, in microseconds: the scheduler's
  // account in nanoseconds, which the kernel brings up to date whenever the
  // process stops running (clock ticks where it is missing).
  double cpuMicroseconds() const {
    std::ifstream schedstat("/proc/" + std::to_string(child_) + "/schedstat");
    double nanoseconds = 0;
    if (schedstat >> nanoseconds && nanoseconds > 0) return nanoseconds / 1000.0;
    std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
      if (index == 14 || index == 15) ticks += std::stod(field);
    }
    return ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // Waits for the end; what the program used over its whole life.
  rusage waitForExit() {
    int status = 0;
    rusage usage{};
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until) {
      Burst ignored;
      readOnce(ignored, 10ms);
      pid_t done = wait4(child_, &status, WNOHANG, &usage);
      if (done == child_) {
        reaped_ = true;
        return usage;
      }
    }
    throw std::runtime_error("the program did not end");
  }

 private:
  void gather(Burst& burst, std::chrono::milliseconds quiet, const std::string& text) {
    const auto limit = Clock::now() + 10s;
    for (;;) {
      const bool seen = text.empty() || burst.bytes.find(text) != std::string::npos;
      if (Clock::now() > limit) throw std::runtime_error("no complete update within 10 s");
      if (!readOnce(burst, quiet) && seen && (burst.first || text.empty())) return;
    }
  }

  // Reads what arrives within the wait; false when nothing did.
  bool readOnce(Burst& burst, std::chrono::milliseconds wait) {
    pollfd descriptor{master_, POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[8192];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    const auto now = Clock::now();
    if (count <= 0) return false;
    if (!burst.first) burst.first = now;
    burst.last = now;
    const std::string arrived(buffer, static_cast<std::size_t>(count));
    burst.bytes += arrived;
    if (arrived.find("\x1b[6n") != std::string::npos) answerCursorRequest();
    return true;
  }

  void answerCursorRequest() {
    static constexpr char kReport[] = "\x1b[1;1R";
    if (::write(master_, kReport, sizeof kReport - 1) < 0) {
      throw std::runtime_error("write to the pseudo-terminal failed");
    }
  }

  int master_ = -1;
  pid_t child_ = -1;
  bool reaped_ = false;
  Clock::time_point started_;
};

// Gets the program to its menu, complete on the terminal.
Burst startToMenu(PtyProgram& program) {
  return program.awaitText(kMenuLastText, 50ms, program.started());
}

// The kernel's own echo of a byte through a pseudo-terminal: the transport's floor.
double ptyEchoMicroseconds() {
  PtyProgram sleeper({"/bin/sleep", "30"});
  sleeper.idle(100ms);
  std::vector<double> samples;
  for (int i = 0; i < 200; ++i) samples.push_back(sleeper.press("a", 5ms).toLast());
  return median(samples);
}

// What the wipe's 24 pauses of 4 ms really take on this machine.
double wipePausesMicroseconds() {
  std::vector<double> samples;
  for (int i = 0; i < 15; ++i) {
    const auto start = Clock::now();
    for (int pause = 0; pause < 24; ++pause) std::this_thread::sleep_for(4ms);
    samples.push_back(microseconds(Clock::now() - start));
  }
  return median(samples);
}

struct StartUp {
  double toMenu = 0;
  double toFirstByte = 0;
};

StartUp measureStartUp(const std::string& binary) {
  std::vector<double> menu;
  std::vector<double> firstByte;
  for (int i = 0; i < 15; ++i) {
    PtyProgram program({binary});
    const Burst start = startToMenu(program);
    menu.push_back(start.toLast());
    firstByte.push_back(start.toFirst());
  }
  return {median(menu), median(firstByte)};
}

double measureStartUpFloor() {
  std::vector<double> samples;
  for (int i = 0; i < 15; ++i) {
    PtyProgram program({"/bin/echo", kMenuLastText});
    samples.push_back(startToMenu(program).toLast());
  }
  return median(samples);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path to keldrane>\n", argv[0]);
    return 2;
  }
  const std::string binary = argv[1];
  signal(SIGPIPE, SIG_IGN);

  const double echo = ptyEchoMicroseconds();

  // Typed characters in the line editor, and menu choices, round after round.
  std::vector<double> typed, erased, choiceFirst, choiceLast, choiceCpu, typedCpu;
  {
    PtyProgram program({binary});
    startToMenu(program);
    for (int round = 0; round < 31; ++round) {
      const double beforeChoice = program.cpuMicroseconds();
      const Burst choice = program.pressUntil("4", kFirstPromptText, 50ms);
      choiceCpu.push_back(program.cpuMicroseconds() - beforeChoice);
      choiceFirst.push_back(choice.toFirst());
      choiceLast.push_back(choice.toLast());
      for (int i = 0; i < 10; ++i) {
        const double beforeKey = program.cpuMicroseconds();
        typed.push_back(program.press("1", 20ms).toLast());
        typedCpu.push_back(program.cpuMicroseconds() - beforeKey);
        erased.push_back(program.press("\x7f", 20ms).toLast());
      }
      program.press("12\r", 20ms);
      program.pressUntil("34\r", kContinueText, 20ms);
      program.pressUntil("x", kMenuLastText, 50ms);  // a wipe, then the menu
    }
  }
  printFigure("latency: typed character (median)", median(typed), "us", "pty echo", echo,
              "< 1000 us");
  printFigure("cpu: typed character, the program's own time (median)", median(typedCpu), "us",
              "pty echo", echo, "");
  printFigure("latency: backspace (median)", median(erased), "us", "pty echo", echo, "");
  printFigure("latency: menu choice to first byte (median)", median(choiceFirst), "us", "pty echo",
              echo, "< 1000 us");
  const double pauses = wipePausesMicroseconds();
  printFigure("latency: menu choice to last byte - 24x4 ms (median)",
              median(choiceLast) - microseconds(kWipePauses), "us", "pty echo", echo, "");
  printFigure("latency: menu choice to last byte - measured pauses (median)",
              median(choiceLast) - pauses, "us", "pty echo", echo, "");
  printFigure("cpu: menu choice, wipe and screen, the program's own time (median)",
              median(choiceCpu), "us", "pty echo", echo, "");
  printFigure("wipe pauses: 24 x sleep 4 ms as measured", pauses / 1000.0, "ms", "nominal", 96, "");

  // Idle: CPU used in 10 s of waiting, at the menu and in the line editor.
  double menuIdle = 0;
  double editorIdle = 0;
  {
    PtyProgram program({binary});
    startToMenu(program);
    program.idle(200ms);
    const double menuStart = program.cpuMicroseconds();
    if (menuStart <= 0) throw std::runtime_error("no CPU accounting for the child in /proc");
    program.idle(10s);
    menuIdle = program.cpuMicroseconds() - menuStart;
    program.pressUntil("4", kFirstPromptText, 50ms);
    program.idle(200ms);
    const double editorStart = program.cpuMicroseconds();
    program.idle(10s);
    editorIdle = program.cpuMicroseconds() - editorStart;
  }
  printFigure("idle: CPU in 10 s at the menu", menuIdle / 1000.0, "ms", "wall time", 10000,
              "< 10 ms");
  printFigure("idle: CPU in 10 s in the line editor", editorIdle / 1000.0, "ms", "wall time", 10000,
              "< 10 ms");

  const StartUp startUp = measureStartUp(binary);
  const double floor = measureStartUpFloor();
  printFigure("start-up: exec to complete menu - 24x4 ms (median)",
              (startUp.toMenu - microseconds(kWipePauses)) / 1000.0, "ms", "exec of echo",
              floor / 1000.0, "");
  printFigure("start-up: exec to complete menu - measured pauses (median)",
              (startUp.toMenu - pauses) / 1000.0, "ms", "exec of echo", floor / 1000.0, "");
  printFigure("start-up: exec to first byte (median)", startUp.toFirstByte / 1000.0, "ms",
              "exec of echo", floor / 1000.0, "");

  // Peak resident memory over a full calculation, up to the program's end.
  long peak = 0;
  {
    PtyProgram program({binary});
    startToMenu(program);
    program.pressUntil("4", kFirstPromptText, 50ms);
    program.press("123\r", 20ms);
    program.pressUntil("5\r", kContinueText, 20ms);
    program.pressUntil("x", kMenuLastText, 50ms);
    program.press("0", 20ms);
    peak = program.waitForExit().ru_maxrss;
  }
  long floorPeak = 0;
  {
    PtyProgram program({"/bin/echo", kMenuLastText});
    floorPeak = program.waitForExit().ru_maxrss;
  }
  printFigure("memory: peak resident over a calculation", static_cast<double>(peak) / 1024.0, "MiB",
              "echo's peak", static_cast<double>(floorPeak) / 1024.0, "< 4 MiB");
  return 0;
}
