#pragma once

#include <compare>
#include <cstdint>
#include <source_location>

#include "runtime/extended.h"

namespace keldrane {

// Puts the arithmetic settings in place for the whole run: x87 precision 64
// bits, round to nearest (ties to even), every exception masked (faults are
// found by testing operands and results); SSE likewise at its defaults.
void applyArithmeticSettings();

// Whether the settings of applyArithmeticSettings are the ones in force.
bool arithmeticSettingsInPlace();

// Rounds once to binary32, ties to even. A magnitude beyond the largest finite
// Single raises run-time error 6; values below the normal range become the
// nearest subnormal or zero silently.
Single storeSingle(Extended value, std::source_location where = std::source_location::current());

// x raised to y, computed as 2^(y * log2 x) the way the x87 does it. Errors:
// 5 for a base or exponent outside the domain, 6 when the result overflows.
Extended powerOf(Extended base, Extended exponent,
                 std::source_location where = std::source_location::current());

// Exact comparison of a against b (-0 equals +0). A NaN is an invalid
// operation and raises error 6; the program's values never are one.
std::strong_ordering compareValues(Extended a, Extended b,
                                   std::source_location where = std::source_location::current());

// Rounds to the nearest integer, ties to even; outside -32768..32767 raises error 6.
std::int16_t toInteger16(Extended value,
                         std::source_location where = std::source_location::current());

}  // namespace keldrane
