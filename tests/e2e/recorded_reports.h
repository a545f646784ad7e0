#pragma once

#include <string>
#include <string_view>

namespace keldrane::e2e {

// The report lines of the end-to-end runs, each with its place, as recorded in
// expected/addresses.tsv. A place moves only when its call site moves in the
// code, so a changed place is a reviewed change of that file.

// The report line recorded for the run of this name; a test failure and the
// empty text when the run has none.
std::string recordedReport(const std::string& run);

// Whether some run is recorded with exactly this report line.
bool isRecordedReport(std::string_view line);

// The first report line ("... in module MORVIDAN at address SSSS:OOOO") in the
// output, or the empty text.
std::string reportLineIn(const std::string& output);

}  // namespace keldrane::e2e
