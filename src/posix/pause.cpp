/*
 * Blocks the calling thread for at least the given duration.
 */
#include "posix/pause.h"

#include <thread>

namespace keldrane {

void pauseFor(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace keldrane
