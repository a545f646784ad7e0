#pragma once

#include <string>

namespace keldrane::e2e {

// What a test's child does to its standard streams between fork and exec.

// Opens the file onto the descriptor (created with mode 0600 when the flags
// create it); the descriptor stays as it was when the file cannot be opened.
void openOnto(int descriptor, const std::string& path, int flags);

// Makes the descriptor the write end of a pipe whose reader has already gone.
void pipeWithGoneReaderOnto(int descriptor);

}  // namespace keldrane::e2e
