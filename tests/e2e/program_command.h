#pragma once

namespace keldrane::e2e {

// The command line that starts the program under test: the binary alone, or,
// for a build made for another CPU, the emulator's words followed by the
// binary. Prepared on first use, so that call it before fork: the child only
// hands the ready array to exec.
char* const* programCommand();

// Replaces the calling (child) process with the program; returns only if that failed.
void execProgram();

}  // namespace keldrane::e2e
