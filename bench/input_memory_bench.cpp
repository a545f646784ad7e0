// The peak resident memory of the real binary behind a large redirected
// input: a calculation preceded by 100 MB of keys that the menu ignores,
// against the same calculation alone. The output must be the same.
// Usage: input_memory_bench <path to keldrane> <scratch directory>. Prints one
// "FIGURE" line.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "figures.h"

namespace {

using keldrane::bench::printFigure;

constexpr const char* kScript = "41000\r1\r 0";
constexpr std::size_t kFillerMiB = 100;

void writeInput(const std::string& path, std::size_t fillerMiB) {
  std::ofstream file(path, std::ios::binary);
  const std::string block(std::size_t{1} << 20, 'x');
  for (std::size_t i = 0; i < fillerMiB; ++i) file << block;
  file << kScript;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

struct Run {
  double peakMiB;
  std::string output;
};

// Started from this small process, so that the peak is the program's own.
Run run(const std::string& program, const std::string& input, const std::string& output) {
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the program did not end normally on " + input);
  }
  return Run{static_cast<double>(usage.ru_maxrss) / 1024.0, readFile(output)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: input_memory_bench <keldrane> <scratch directory>\n");
    return 2;
  }
  std::string program = argv[1];
  std::string directory = argv[2];
  try {
    writeInput(directory + "/filled.in", kFillerMiB);
    writeInput(directory + "/plain.in", 0);
    Run filled = run(program, directory + "/filled.in", directory + "/filled.out");
    Run plain = run(program, directory + "/plain.in", directory + "/plain.out");
    std::remove((directory + "/filled.in").c_str());
    if (filled.output != plain.output) {
      std::fprintf(stderr, "the output behind the filler differs from the output without it\n");
      return 1;
    }
    printFigure("memory: peak for a 100 MB redirected input", filled.peakMiB, "MiB",
                "the same script without the filler", plain.peakMiB, "<= 16 MiB");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "input_memory_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
