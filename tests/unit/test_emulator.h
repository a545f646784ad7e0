#pragma once

#include <cstdlib>

namespace keldrane {

// The user-mode emulator that runs this test program in a cross build's lane
// (ctest sets KELDRANE_TEST_EMULATOR there), or nullptr on the machine's own CPU.
inline const char* testEmulator() {
  return std::getenv("KELDRANE_TEST_EMULATOR");
}

}  // namespace keldrane
