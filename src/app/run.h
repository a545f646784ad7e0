#pragma once

#include "console/host.h"

namespace keldrane {

// One whole run on the host, from the start-up text to the hand-back, and its
// exit status: the menu, the report of a run-time error, the three ends. It
// blocks only in the host's key wait and sleep, so a host whose waits yield
// calls it once, as it is. A failure of the host's output escapes after the
// console is handed back.
int runProgram(Host& host);

}  // namespace keldrane
