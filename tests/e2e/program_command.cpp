#include "program_command.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace keldrane::e2e {
namespace {

// program_command.inc, written by CMake, defines kLauncher (the emulator and
// its arguments, ended by a null pointer; only the null pointer for a native
// build) and kProgram (the binary).
#include "program_command.inc"

std::vector<char*> buildCommand() {
  static std::vector<std::string> words;
  for (const char* const* word = kLauncher; *word != nullptr; ++word) words.emplace_back(*word);
  words.emplace_back(kProgram);
  std::vector<char*> command;
  for (std::string& word : words) command.push_back(word.data());
  command.push_back(nullptr);
  return command;
}

}  // namespace

char* const* programCommand() {
  static std::vector<char*> command = buildCommand();
  return command.data();
}

void execProgram() {
  char* const* command = programCommand();
  execv(command[0], command);
}

}  // namespace keldrane::e2e
