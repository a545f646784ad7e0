#include "program_launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace keldrane::e2e {
namespace {

// Opens the file onto the descriptor (created with mode 0600 when the flags
// create it); the descriptor stays as it was when the file cannot be opened.
void openOnto(int descriptor, const std::string& path, int flags) {
  int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) return;
  dup2(fd, descriptor);
  close(fd);
}

// Makes the descriptor the write end of a pipe whose reader has already gone.
void pipeWithGoneReaderOnto(int descriptor) {
  int fds[2];
  if (pipe(fds) != 0) return;
  close(fds[0]);
  dup2(fds[1], descriptor);
  close(fds[1]);
}

void redirectStandardInput(const SessionOptions& options, int pipeEnd) {
  switch (options.input) {
    case SessionInput::terminal:
    case SessionInput::pipe:
      if (pipeEnd >= 0) dup2(pipeEnd, STDIN_FILENO);
      break;
    case SessionInput::file:
      openOnto(STDIN_FILENO, options.inputFile, O_RDONLY);
      break;
    case SessionInput::closed:
      close(STDIN_FILENO);
      break;
  }
}

void redirectStandardOutput(const SessionOptions& options, int pipeEnd) {
  switch (options.output) {
    case SessionOutput::terminal:
    case SessionOutput::pipe:
      if (pipeEnd >= 0) dup2(pipeEnd, STDOUT_FILENO);
      break;
    case SessionOutput::file:
      openOnto(STDOUT_FILENO, options.outputFile, O_WRONLY | O_CREAT | O_TRUNC);
      break;
    case SessionOutput::closed:
      close(STDOUT_FILENO);
      break;
    case SessionOutput::full:
      openOnto(STDOUT_FILENO, "/dev/full", O_WRONLY);
      break;
    case SessionOutput::goneReader:
      pipeWithGoneReaderOnto(STDOUT_FILENO);
      break;
  }
}

void redirectStandardError(const SessionOptions& options, int pipeEnd) {
  if (options.standardErrorFile) {
    openOnto(STDERR_FILENO, *options.standardErrorFile, O_WRONLY | O_CREAT | O_TRUNC);
  } else if (pipeEnd >= 0) {
    dup2(pipeEnd, STDERR_FILENO);
  }
}

// Waits for the job in its own group; a job that the terminal stops would
// wait for the foreground forever.
[[noreturn]] void superviseBackgroundJob(pid_t job, bool foregroundWhenStopped) {
  setpgid(job, job);
  int status = 0;
  waitpid(job, &status, WUNTRACED);
  if (WIFSTOPPED(status) && foregroundWhenStopped) {
    ::signal(SIGTTOU, SIG_IGN);  // this process is leaving the foreground itself
    tcsetpgrp(STDERR_FILENO, job);
    kill(-job, SIGCONT);
    waitpid(job, &status, 0);
  } else if (WIFSTOPPED(status)) {
    kill(job, SIGKILL);
    waitpid(job, &status, 0);
    _exit(kStoppedInBackground);
  } else if (foregroundWhenStopped) {
    _exit(kNeverStopped);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The job's own group made the terminal's foreground, before the program
// runs, as a shell does for the job it starts.
void takeTheForeground() {
  setpgid(0, 0);
  ::signal(SIGTTOU, SIG_IGN);  // leaving the shell's group in the background
  tcsetpgrp(STDERR_FILENO, getpid());
  ::signal(SIGTTOU, SIG_DFL);
}

// Waits for the job through its stops and continues, and ends as it ends.
[[noreturn]] void superviseForegroundJob(pid_t job) {
  setpgid(job, job);
  int status = 0;
  waitpid(job, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Whether no process of the group is still running: each one has stopped
// or ended. The wrapper's stop is seen first; the program may still be
// handing the terminal over on its way to its own stop.
bool wholeGroupStopped(pid_t group) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return true;
  bool stopped = true;
  while (dirent* entry = readdir(processes)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
    std::string stat;
    std::getline(file, stat);
    // "pid (name) state parent group ...": the name may hold blanks and parentheses.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    long itsGroup = 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    if (!(fields >> state >> parent >> itsGroup) || itsGroup != group) continue;
    if (state != 'T' && state != 't' && state != 'Z' && state != 'X') {
      stopped = false;
      break;
    }
  }
  closedir(processes);
  return stopped;
}

// The shell holds the stopped job: with pipes to the test, until the test
// says "fg" (once the whole job has stopped, so that the continue comes
// after the program's own stop, as a user's would); else for a moment.
void holdTheStoppedJob(pid_t job, const ChildPipes& pipes) {
  if (pipes.jobStops < 0) {
    usleep(200'000);
    return;
  }
  while (!wholeGroupStopped(job)) usleep(1000);
  const char stop = 's';
  [[maybe_unused]] ssize_t reported = write(pipes.jobStops, &stop, 1);
  char fg = 0;
  while (read(pipes.jobContinues, &fg, 1) < 0 && errno == EINTR) {
  }
}

// An interactive shell's job: the wrapper and the program in a group of
// their own, in the foreground. Every stop of the job is answered with the
// terminal taken back and, once held, given back with a continue.
[[noreturn]] void runAsShellJob(const ProgramCommand& command, const ChildPipes& pipes) {
  ::signal(SIGTTOU, SIG_IGN);
  pid_t wrapper = fork();
  if (wrapper == 0) {
    if (pipes.jobStops >= 0) close(pipes.jobStops);
    if (pipes.jobContinues >= 0) close(pipes.jobContinues);
    setpgid(0, 0);
    pid_t program = fork();
    if (program == 0) {
      ::signal(SIGTTOU, SIG_DFL);
      command.exec();
      _exit(127);
    }
    ::signal(SIGTTOU, SIG_DFL);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  setpgid(wrapper, wrapper);
  // The standard streams may be redirected; the controlling terminal is not.
  const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
  termios shellModes{};
  tcgetattr(terminal, &shellModes);
  tcsetpgrp(terminal, wrapper);
  for (;;) {
    int status = 0;
    if (waitpid(wrapper, &status, WUNTRACED) < 0) _exit(127);
    if (WIFSTOPPED(status)) {
      // As a shell does, its own modes back for its prompt.
      tcsetpgrp(terminal, getpgrp());
      tcsetattr(terminal, TCSADRAIN, &shellModes);
      holdTheStoppedJob(wrapper, pipes);
      tcsetpgrp(terminal, wrapper);
      kill(-wrapper, SIGCONT);
      continue;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

void startJob(const SessionOptions& options, const ChildPipes& pipes,
              const ProgramCommand& command) {
  if (options.job == SessionJob::underShell) runAsShellJob(command, pipes);
  if (options.job == SessionJob::shellForeground) {
    pid_t job = fork();
    if (job > 0) superviseForegroundJob(job);
    if (job == 0) takeTheForeground();
  } else if (options.job != SessionJob::foreground) {
    pid_t job = fork();
    if (job > 0) {
      superviseBackgroundJob(job, options.job == SessionJob::backgroundThenForeground);
    }
    if (job == 0) setpgid(0, 0);
  }
}

}  // namespace

void launchProgram(const SessionOptions& options, const ChildPipes& pipes, bool inTerminal,
                   const ProgramCommand& command) {
  redirectStandardInput(options, pipes.input);
  redirectStandardOutput(options, pipes.output);
  redirectStandardError(options, pipes.errors);
  // The test program ignores SIGPIPE for its own writes; the child starts
  // with the default unless the options say otherwise.
  ::signal(SIGPIPE, SIG_DFL);
  for (int number : options.ignoredSignals) ::signal(number, SIG_IGN);
  clearenv();
  if (inTerminal) setenv("TERM", "xterm-256color", 1);
  setenv("PATH", "/usr/bin:/bin", 1);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  for (const auto& [resource, limit] : options.limits) {
    const rlimit value{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(resource, &value);
  }
  if (inTerminal) startJob(options, pipes, command);
  command.exec();
  _exit(127);
}

}  // namespace keldrane::e2e
