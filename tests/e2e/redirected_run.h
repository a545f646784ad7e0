#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "program_command.h"

namespace keldrane::e2e {

struct RedirectedRun {
  std::string output;      // every byte the program wrote to standard output
  std::string errors;      // every byte it wrote to standard error
  int status = -1;         // exit status, or 128 + signal; -1 when it had to be killed
  long peakMemoryKiB = 0;  // its largest resident set
};

// Where standard output goes in a run without a terminal.
enum class OutputTarget { pipe, closed, full, goneReader };

struct RedirectedOptions {
  std::map<std::string, std::string> environment;
  bool inputClosed = false;  // no standard input at all; the input bytes are unused
  std::string inputFile;     // standard input from this file; the input bytes are unused
  OutputTarget output = OutputTarget::pipe;
  std::vector<int> ignoredSignals;  // ignored when the program starts, as nohup or trap '' do
  std::chrono::milliseconds timeout{20000};  // only to catch a hang
};

// Runs the real binary with standard input from the bytes and standard output
// into a pipe, in a new session without a controlling terminal: no terminal at all.
RedirectedRun runRedirected(const std::string& input,
                            const std::map<std::string, std::string>& environment = {});
RedirectedRun runRedirected(const std::string& input, const RedirectedOptions& options);

// The contents of a file of expected output kept beside the tests.
std::string expectedOutput(const std::string& name);

// The output with every error address "at address XXXX:XXXX" replaced by
// "at address ????:????", for comparing with an expected file; each report
// line in it must be one that expected/addresses.tsv records.
std::string withoutAddresses(std::string output);

}  // namespace keldrane::e2e
