#pragma once

#include <source_location>

namespace keldrane {

// Memory held back for the end of a run whose memory has run out. When an
// allocation fails, the reserve is given back and the allocation tried again,
// so that no half-done operation (a paint in a destructor, a queue growing)
// fails; the next key wait then ends the run with error 14, with room left for
// the report and the hand-back. Only a failure after that throws bad_alloc.
// The reserve is already held while the program's static objects are built;
// a failure there that it cannot cover ends the program with a one-line
// message and status 255. Called at the start of the run, from then on such a
// failure throws.
void installMemoryReserve();

// Raises error 14 once the reserve has been used, and only once.
void raiseWhenMemoryRanOut(std::source_location where = std::source_location::current());

}  // namespace keldrane
