#pragma once

#include <cfloat>

#include "runtime/binary_formats.h"
#include "runtime/extended_software.h"

// The x87 unit computes the format natively where long double is that format.
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define KELDRANE_HAS_HARDWARE_EXTENDED 1
#include "runtime/extended_hardware.h"
#else
#define KELDRANE_HAS_HARDWARE_EXTENDED 0
#endif

namespace keldrane {

// The working format of every calculation: the hardware one where it exists,
// unless the build asks for the software one (KELDRANE_SOFT_EXTENDED).
#if KELDRANE_HAS_HARDWARE_EXTENDED && !defined(KELDRANE_SOFT_EXTENDED)
using Extended = HardExtended;
#else
using Extended = SoftExtended;
#endif

// Shorthand for the screens' formulas: an operand entering exactly.
inline Extended ext(Single value) {
  return Extended(value);
}
inline Extended ext(double value) {
  return Extended(value);
}

}  // namespace keldrane
