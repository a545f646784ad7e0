#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <source_location>
#include <type_traits>

#include "runtime/extended.h"
#include "runtime/run_time_error.h"

namespace keldrane {

// Puts the arithmetic settings in place for the whole run: x87 precision 64
// bits, round to nearest (ties to even), every exception masked (faults are
// found by testing operands and results); SSE likewise at its defaults. The
// software Extended has these settings built in; elsewhere this does nothing.
void applyArithmeticSettings();

// Whether the settings of applyArithmeticSettings are the ones in force.
bool arithmeticSettingsInPlace();

// The rules below hold for either Extended type where both exist.
template <class E>
concept ExtendedFormat = std::is_same_v<E, SoftExtended>
#if KELDRANE_HAS_HARDWARE_EXTENDED
    || std::is_same_v<E, HardExtended>
#endif
    ;

// Rounds once to binary32, ties to even. A magnitude beyond the largest finite
// Single raises run-time error 6; values below the normal range become the
// nearest subnormal or zero silently. Inline, so that its one call that may
// throw carries no float: in the browser build such a call passes through
// JavaScript, whose numbers would quieten a signalling NaN.
template <ExtendedFormat E>
Single storeSingle(E value, std::source_location where = std::source_location::current()) {
  // One rounding, straight to 24 bits (or fewer for a subnormal); beyond the
  // range it gives an infinity.
  const Single stored = value.toSingle();
  if (!std::isfinite(stored)) raiseRunTimeError(ErrorNumber::overflow, where);
  return stored;
}

// A binary64 value stored by the same rule. A double is exact in Extended, so
// its one rounding is the plain double-to-float conversion and nothing needs
// widening first. Inline: number reading stores every entry with it.
inline Single storeSingle(double value,
                          std::source_location where = std::source_location::current()) {
  const auto stored = static_cast<Single>(value);
  if (!std::isfinite(stored)) raiseRunTimeError(ErrorNumber::overflow, where);
  return stored;
}

// x raised to y, computed as 2^(y * log2 x) the way the x87 does it. Errors:
// 5 for a base or exponent outside the domain, 6 when the result overflows.
template <ExtendedFormat E>
E powerOf(E base, E exponent, std::source_location where = std::source_location::current());

// Exact comparison of a against b (-0 equals +0). A NaN is an invalid
// operation and raises error 6; the program's values never are one.
template <ExtendedFormat E>
std::strong_ordering compareValues(E a, E b,
                                   std::source_location where = std::source_location::current());

// Rounds to the nearest integer, ties to even; outside -32768..32767 raises error 6.
template <ExtendedFormat E>
std::int16_t toInteger16(E value, std::source_location where = std::source_location::current());

}  // namespace keldrane
