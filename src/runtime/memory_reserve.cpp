#include "runtime/memory_reserve.h"

#include <cstddef>
#include <new>

#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// Enough for the report, the closing wait and the hand-back with its strings.
constexpr std::size_t kReserveSize = std::size_t{256} << 10;

char* reserve = nullptr;
bool ranOut = false;

void onAllocationFailure() {
  if (reserve == nullptr) throw std::bad_alloc();
  delete[] reserve;
  reserve = nullptr;
  ranOut = true;
}

}  // namespace

void installMemoryReserve() {
  if (reserve == nullptr && !ranOut) reserve = new (std::nothrow) char[kReserveSize];
  std::set_new_handler(onAllocationFailure);
}

void raiseWhenMemoryRanOut(std::source_location where) {
  if (!ranOut) return;
  ranOut = false;
  raiseRunTimeError(ErrorNumber::outOfStringSpace, where);
}

}  // namespace keldrane
