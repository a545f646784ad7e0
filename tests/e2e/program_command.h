#pragma once

#include <string>
#include <vector>

namespace keldrane::e2e {

// The binary under test: KELDRANE_E2E_BINARY when set (to run the tests
// against another build), else the one built with the tests.
const char* programPath();

// Whether the program runs through an emulator for another CPU.
bool underEmulator();

// The word quoted for a POSIX shell: in single quotes, each quote in it closed,
// escaped and reopened.
std::string shellQuoted(const std::string& word);

// The command line that starts a program under test: for a build made for
// another CPU the emulator's words, then the program (programPath() when none
// is named), then its arguments. Built before fork, so that the child only
// hands the ready array to exec.
class ProgramCommand {
 public:
  explicit ProgramCommand(const std::string& program = {},
                          const std::vector<std::string>& arguments = {});
  ProgramCommand(const ProgramCommand&) = delete;
  ProgramCommand& operator=(const ProgramCommand&) = delete;

  // Replaces the calling (child) process; returns only if that failed.
  void exec() const;
  // The words quoted for a POSIX shell, for tools that take a command string.
  std::string shellText() const;

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace keldrane::e2e
