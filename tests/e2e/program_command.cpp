#include "program_command.h"

#include <unistd.h>

#include <cstdlib>

namespace keldrane::e2e {
namespace {

// program_command.inc, written by CMake, defines kLauncher (the emulator and
// its arguments, ended by a null pointer; only the null pointer for a native
// build) and kProgram (the binary).
#include "program_command.inc"

}  // namespace

std::string shellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

const char* programPath() {
  const char* other = std::getenv("KELDRANE_E2E_BINARY");
  return other != nullptr && *other != '\0' ? other : kProgram;
}

ProgramCommand::ProgramCommand(const std::string& program,
                               const std::vector<std::string>& arguments) {
  for (const char* const* word = kLauncher; *word != nullptr; ++word) words_.emplace_back(*word);
  words_.push_back(program.empty() ? std::string(programPath()) : program);
  words_.insert(words_.end(), arguments.begin(), arguments.end());
  for (std::string& word : words_) argv_.push_back(word.data());
  argv_.push_back(nullptr);
}

void ProgramCommand::exec() const {
  execv(argv_[0], argv_.data());
}

bool underEmulator() {
  return ProgramCommand().shellText() != shellQuoted(programPath());
}

std::string ProgramCommand::shellText() const {
  std::string text;
  for (const std::string& word : words_) text += (text.empty() ? "" : " ") + shellQuoted(word);
  return text;
}

}  // namespace keldrane::e2e
