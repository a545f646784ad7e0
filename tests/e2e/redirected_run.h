#pragma once

#include <map>
#include <string>
#include <vector>

#include "program_launch.h"

namespace keldrane::e2e {

struct RedirectedRun {
  std::string output;      // every byte the program wrote to standard output
  std::string errors;      // every byte it wrote to standard error
  int status = -1;         // exit status, or 128 + signal; -1 when it had to be killed
  long peakMemoryKiB = 0;  // its largest resident set
};

// Runs the real binary in a new session without a controlling terminal: no
// terminal at all. Standard input comes from the bytes and standard output
// and standard error go into pipes, unless the options put them elsewhere;
// the options of the terminal alone (its size, job, kitty answers) do not
// apply.
RedirectedRun runRedirected(const std::string& input,
                            const std::map<std::string, std::string>& environment = {});
RedirectedRun runRedirected(const std::string& input, const SessionOptions& options);

// The contents of a file of expected output kept beside the tests.
std::string expectedOutput(const std::string& name);

// The output with every error address "at address XXXX:XXXX" replaced by
// "at address ????:????", for comparing with an expected file; each report
// line in it must be one that expected/addresses.tsv records.
std::string withoutAddresses(std::string output);

}  // namespace keldrane::e2e
