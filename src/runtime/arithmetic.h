#pragma once

#include <compare>
#include <cstdint>
#include <source_location>

#include "runtime/extended.h"

namespace keldrane {

// Rounds once to binary32, ties to even. A magnitude beyond the largest finite
// Single raises run-time error 6; values below the normal range become the
// nearest subnormal or zero silently.
Single storeSingle(Extended value, std::source_location where = std::source_location::current());

// x raised to y, computed as 2^(y * log2 x) the way the x87 does it. Errors:
// 5 for a base or exponent outside the domain, 6 when the result overflows.
Extended powerOf(Extended base, Extended exponent,
                 std::source_location where = std::source_location::current());

// Exact comparison of a against b; NaNs never reach it.
std::strong_ordering compareValues(Extended a, Extended b);

// Rounds to the nearest integer, ties to even; outside -32768..32767 raises error 6.
std::int16_t toInteger16(Extended value,
                         std::source_location where = std::source_location::current());

}  // namespace keldrane
