// Whole runs of real programs, each started and waited for by this small
// process in the same way: KELDRANE's scripted energy calculation with both
// standard streams redirected and no terminal, `units -t` and `awk` computing
// the same energy (1 uF at 1000 V), and the start-up of the dynamic and the
// static build. The programs take turns, round by round in rotated order, so
// that a busy moment of the machine falls on all of them alike.
// Usage: whole_run_bench <keldrane> <static keldrane> <scratch directory>.
// Prints "FIGURE" lines; a missing `units` or static build is skipped with a
// notice on standard error.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"

namespace {

using keldrane::bench::median;
using keldrane::bench::printFigure;

constexpr const char* kScript = "41000\r1\r 0";
constexpr int kRounds = 41;

struct Command {
  std::string label;
  std::vector<std::string> arguments;  // the program first, found on PATH
  std::string input;                   // standard input; the rest is /dev/null
  std::string expected;                // a text the output must hold
  std::vector<double> milliseconds;
  double peakMiB = 0;
};

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

bool onPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    if (access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

[[noreturn]] void startChild(const Command& command, int input, const std::string& output) {
  setsid();  // no controlling terminal
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(input, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : command.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// One run: its wall time from fork to the end of wait, and its output.
std::string runOnce(Command& command, const std::string& output) {
  // The input sits in a pipe before the program starts, as from printf.
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  if (write(fds[1], command.input.data(), command.input.size()) !=
      static_cast<ssize_t>(command.input.size())) {
    throw std::runtime_error("input too large for a pipe");
  }
  close(fds[1]);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) startChild(command, fds[0], output);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  auto elapsed = std::chrono::steady_clock::now() - start;
  close(fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command.label + " did not end normally");
  }
  command.milliseconds.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
  command.peakMiB = std::max(command.peakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return readFile(output);
}

double smallest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}
double largest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

// "KELDRANE scripted (min 4.1, max 5.9 ms)": the spread beside the median.
std::string withSpread(const Command& command) {
  char text[160];
  std::snprintf(text, sizeof text, "%s (min %.3g, max %.3g ms)", command.label.c_str(),
                smallest(command.milliseconds), largest(command.milliseconds));
  return text;
}

void printComparison(const std::string& what, const Command& measured, const Command& peer,
                     const std::string& target) {
  printFigure(what + ": " + withSpread(measured) + " vs " + withSpread(peer),
              median(measured.milliseconds), "ms", peer.label, median(peer.milliseconds), target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: whole_run_bench <keldrane> <static keldrane> <scratch directory>\n");
    return 2;
  }
  std::string output = std::string(argv[3]) + "/whole_run.out";
  std::vector<Command> commands = {
      {"KELDRANE scripted", {argv[1]}, kScript, ".5  JOULES", {}, 0},
      {"units -t", {"units", "-t", "0.5 * 1 microfarad * (1000 V)^2", "J"}, "", "0.5", {}, 0},
      {"awk", {"awk", "BEGIN { printf \"%.7g\\n\", 0.5 * 1e-6 * 1000 * 1000 }"}, "", "0.5", {}, 0},
      {"dynamic start-up", {argv[1]}, "", "", {}, 0},
      {"static start-up", {argv[2]}, "", "", {}, 0},
      {"static scripted", {argv[2]}, kScript, ".5  JOULES", {}, 0},
  };
  bool haveUnits = onPath("units");
  bool haveStatic = onPath(argv[2]);
  if (!haveUnits)
    std::fprintf(stderr, "whole_run_bench: units is not installed; its row is skipped\n");
  if (!haveStatic)
    std::fprintf(stderr, "whole_run_bench: no static build at %s; its rows are skipped\n", argv[2]);
  std::vector<Command*> taking;
  for (Command& command : commands) {
    bool usesStatic = command.arguments[0] == argv[2];
    if ((command.label == "units -t" && !haveUnits) || (usesStatic && !haveStatic)) continue;
    taking.push_back(&command);
  }
  try {
    std::string scripted;
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t i = 0; i < taking.size(); ++i) {
        Command& command = *taking[(i + static_cast<std::size_t>(round)) % taking.size()];
        std::string text = runOnce(command, output);
        if (text.find(command.expected) == std::string::npos) {
          throw std::runtime_error(command.label + " wrote no \"" + command.expected + "\"");
        }
        // Both builds give the same bytes.
        if (command.input == kScript) {
          if (scripted.empty()) scripted = text;
          if (text != scripted) throw std::runtime_error(command.label + " wrote other bytes");
        }
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "whole_run_bench: %s\n", error.what());
    return 1;
  }
  const Command& keldrane = commands[0];
  if (haveUnits) printComparison("whole run", keldrane, commands[1], "<= 1x");
  printComparison("whole run", keldrane, commands[2], "");
  if (haveStatic) {
    printComparison("start-up, end of input at the menu", commands[4], commands[3], "");
    printFigure("peak memory: static build, scripted run vs dynamic build", commands[5].peakMiB,
                "MiB", "dynamic", keldrane.peakMiB, "");
  }
  return 0;
}
