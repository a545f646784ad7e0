#pragma once

#include <functional>

#include "runtime/run_time_error.h"

namespace keldrane {

// The number of the run-time error that the call raises; 0 when it raises none.
inline int errorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace keldrane
