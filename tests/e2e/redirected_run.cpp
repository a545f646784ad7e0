#include "redirected_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "program_command.h"

namespace keldrane::e2e {

RedirectedRun runRedirected(const std::string& input,
                            const std::map<std::string, std::string>& environment) {
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  programCommand();  // ready before the fork
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    clearenv();
    setenv("PATH", "/usr/bin:/bin", 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execProgram();
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  signal(SIGPIPE, SIG_IGN);

  RedirectedRun run;
  std::size_t written = 0;
  bool inputOpen = true;
  if (input.empty()) {
    close(toChild[1]);
    inputOpen = false;
  }
  for (;;) {
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inputOpen ? toChild[1] : -1, POLLOUT, 0}};
    if (poll(fds, 2, 10000) <= 0) break;  // a hung program fails the comparison
    if ((fds[1].revents & (POLLOUT | POLLERR)) != 0) {
      ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) {
        close(toChild[1]);
        inputOpen = false;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[4096];
      ssize_t n = read(fromChild[0], buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (inputOpen) close(toChild[1]);
  close(fromChild[0]);
  int status = 0;
  waitpid(child, &status, 0);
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
  static const std::regex address("at address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(output, address, "at address ????:????");
}

}  // namespace keldrane::e2e
