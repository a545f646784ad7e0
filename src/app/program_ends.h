#pragma once

#include "console/console.h"
#include "runtime/run_time_error.h"

namespace keldrane {

// The report of a run-time error: a line end, "<message> in module MORVIDAN
// at address SSSS:OOOO", a line end, then the closing wait. Returns the exit
// status, 255.
int reportRunTimeError(Console& console, const RunTimeError& error);

// The break end: the keys typed ahead dropped, "*Break*" at the cursor, then
// the closing wait. Returns the exit status, 0.
int reportBreak(Console& console);

// The closing line and key wait, only when both standard streams are the console.
void closingWait(Console& console);

}  // namespace keldrane
