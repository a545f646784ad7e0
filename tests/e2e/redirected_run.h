#pragma once

#include <map>
#include <string>

namespace keldrane::e2e {

struct RedirectedRun {
  std::string output;  // every byte the program wrote to standard output
  int status = -1;     // exit status, or 128 + signal
};

// Runs the real binary with standard input from the bytes and standard output
// into a pipe, in a new session without a controlling terminal: no terminal at all.
RedirectedRun runRedirected(const std::string& input,
                            const std::map<std::string, std::string>& environment = {});

// The contents of a file of expected output kept beside the tests.
std::string expectedOutput(const std::string& name);

// The output with every error address "at address XXXX:XXXX" replaced by
// "at address ????:????": the place depends on where the code stands.
std::string withoutAddresses(std::string output);

}  // namespace keldrane::e2e
