#include "runtime/memory_reserve.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// Enough for the report, the closing wait and the hand-back with its strings.
constexpr std::size_t kReserveSize = std::size_t{256} << 10;

char* reserve = nullptr;
bool ranOut = false;
bool running = false;  // the run has begun: a failure beyond the reserve throws

// Out of memory before the run begins (the program's static objects): nobody
// can catch the failure there, so the program ends with a line of its own and
// the status of error 14 instead of an abort.
[[noreturn]] void endBeforeTheRun() {
  std::fputs("keldrane: out of memory\n", stderr);
  std::_Exit(255);
}

void onAllocationFailure() {
  if (reserve == nullptr) {
    if (!running) endBeforeTheRun();
    throw std::bad_alloc();
  }
  std::free(reserve);  // NOLINT(cppcoreguidelines-no-malloc): the reserve is malloc's, see below
  reserve = nullptr;
  ranOut = true;
}

// Taken from malloc, which fails with a null pointer: a failing new, even a
// nothrow one, throws inside, and with the heap this full not even the
// exception can be made.
void holdReserve() {
  if (reserve == nullptr && !ranOut) {
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): a failing new cannot be caught here
    reserve = static_cast<char*>(std::malloc(kReserveSize));
  }
  std::set_new_handler(onAllocationFailure);
}

// The reserve and the handler are in place before any other static object of
// the program is built, whichever file it is in.
struct EarlyReserve {
  EarlyReserve() { holdReserve(); }
};
__attribute__((init_priority(101))) EarlyReserve earlyReserve;

}  // namespace

void installMemoryReserve() {
  holdReserve();
  running = true;
}

void raiseWhenMemoryRanOut(std::source_location where) {
  if (!ranOut) return;
  ranOut = false;
  raiseRunTimeError(ErrorNumber::outOfStringSpace, where);
}

}  // namespace keldrane
