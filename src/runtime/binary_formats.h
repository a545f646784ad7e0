#pragma once

#include <cstdint>
#include <limits>

namespace keldrane {

// An IEEE 754 binary32 value; every variable of the calculations is one.
using Single = float;

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

// Reinterprets bit patterns, for constants given by their encoding. Declared
// noexcept, since in the browser build a call that may throw passes its
// floats through JavaScript, which quietens a signalling NaN.
Single singleFromBits(std::uint32_t bits) noexcept;
std::uint32_t bitsOfSingle(Single value) noexcept;
double doubleFromBits(std::uint64_t bits) noexcept;
std::uint64_t bitsOfDouble(double value) noexcept;

}  // namespace keldrane
