#pragma once

#include <optional>

#include "console/command_line.h"

namespace keldrane {

// Answers a request other than runCalculator on the given descriptors and
// returns the exit status; runCalculator gives nullopt and writes nothing.
std::optional<int> answerCommandLine(const CommandLine& line, int out, int err);

// The one call at the top of main: nullopt when the calculator should run,
// else the exit status after the text has been written. Touches neither the
// terminal's modes nor the environment.
std::optional<int> handleCommandLine(int argc, const char* const* argv);

}  // namespace keldrane
