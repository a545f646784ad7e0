#pragma once

#include <cstdint>
#include <limits>

namespace keldrane {

// An IEEE 754 binary32 value; every variable of the calculations is one.
using Single = float;

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

// Reinterprets bit patterns, for constants given by their encoding.
Single singleFromBits(std::uint32_t bits);
std::uint32_t bitsOfSingle(Single value);
double doubleFromBits(std::uint64_t bits);
std::uint64_t bitsOfDouble(double value);

}  // namespace keldrane
