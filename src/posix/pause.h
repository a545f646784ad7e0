#pragma once

#include <chrono>

namespace keldrane {

// The sleep of a POSIX host: returns after the duration. One of the two
// places where the program blocks, beside the key wait.
void pauseFor(std::chrono::milliseconds duration);

}  // namespace keldrane
