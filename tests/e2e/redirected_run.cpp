/*
 * Runs the program with pipes for its standard streams and gathers its output, errors, exit status
 * and peak memory. One poll loop feeds the input and drains both outputs; a second loop then waits
 * for the exit under the same deadline. The text helpers at the end load expected files and mask
 * error addresses, so that a run can be compared with a file.
 */
#include "redirected_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "recorded_reports.h"

namespace keldrane::e2e {

RedirectedRun runRedirected(const std::string& input,
                            const std::map<std::string, std::string>& environment) {
  SessionOptions options;
  options.environment = environment;
  return runRedirected(input, options);
}

RedirectedRun runRedirected(const std::string& input, const SessionOptions& options) {
  int toChild[2];
  int fromChild[2];
  int errorsFromChild[2];
  // Close-on-exec keeps these descriptors out of the executed program: holding the write end of
  // its own input, it would never see that input end.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0 ||
      pipe2(errorsFromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const ProgramCommand command(options.program, options.arguments);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal
    launchProgram(options, ChildPipes{toChild[0], fromChild[1], errorsFromChild[1]}, false,
                  command);
  }
  // While the parent held these write ends, its reads would never see end of file and the loop
  // would run to the deadline.
  close(toChild[0]);
  close(fromChild[1]);
  close(errorsFromChild[1]);
  // A write to a program that has closed its input now returns -1 instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);

  RedirectedRun run;
  std::size_t written = 0;
  bool inputOpen = true;
  if (input.empty()) {
    close(toChild[1]);
    inputOpen = false;
  }
  int outputs[2] = {fromChild[0], errorsFromChild[0]};
  std::string* texts[2] = {&run.output, &run.errors};
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (outputs[0] >= 0 || outputs[1] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // poll skips negative descriptors, so a finished stream keeps its slot and the indices still
    // match outputs and texts.
    pollfd fds[3] = {{outputs[0], POLLIN, 0},
                     {outputs[1], POLLIN, 0},
                     {inputOpen ? toChild[1] : -1, POLLOUT, 0}};
    if (left.count() <= 0 || poll(fds, 3, static_cast<int>(left.count())) <= 0) break;
    if ((fds[2].revents & (POLLOUT | POLLERR)) != 0) {
      ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) {
        close(toChild[1]);
        inputOpen = false;
      }
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data counts too: the read then returns 0, which retires the stream.
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      ssize_t n = read(outputs[i], buffer, sizeof buffer);
      if (n <= 0) {
        close(outputs[i]);
        outputs[i] = -1;
      } else {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (inputOpen) close(toChild[1]);
  for (int fd : outputs) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  rusage usage{};
  // A program still running at the deadline hangs: it is killed and fails.
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child; run.status keeps its initial -1, which no exit status can equal.
      wait4(child, &status, 0, &usage);
      run.peakMemoryKiB = usage.ru_maxrss;
      return run;
    }
    usleep(5000);
  }
  run.peakMemoryKiB = usage.ru_maxrss;
  // Exit status 3 gives 3; death by signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string expectedOutput(const std::string& name) {
  std::ifstream file(std::string(KELDRANE_EXPECTED_DIR) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("no expected file " + name);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::string withoutAddresses(std::string output) {
  // Each pass cuts the text off behind the report it found, so the next search meets the following
  // one.
  for (std::string rest = output, line; !(line = reportLineIn(rest)).empty();) {
    EXPECT_TRUE(isRecordedReport(line)) << "a report no run is recorded with: " << line;
    rest = rest.substr(rest.find(line) + line.size());
  }
  static const std::regex address("at address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(output, address, "at address ????:????");
}

}  // namespace keldrane::e2e
