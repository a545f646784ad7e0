#pragma once

#include "console/console.h"

namespace keldrane {

// Reads keys without waiting until one comes, and discards it.
void waitForAnyKey(Console& console);

}  // namespace keldrane
