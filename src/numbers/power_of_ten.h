#pragma once

#include "runtime/extended.h"

namespace keldrane {

// value x 10^exponent, one rounded Extended multiplication per non-zero octal
// digit of |exponent|, lowest digit first, by a table of the 42 nearest
// Extended powers 10^(+-k*8^g), g = 0..2, k = 1..7. |exponent| must be below 512.
Extended powerOfTenScale(Extended value, int exponent);

}  // namespace keldrane
