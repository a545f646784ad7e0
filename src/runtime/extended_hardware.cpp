/*
 * Runs the sign and infinity tests, the unchecked division and the power function's three
 * instructions on the x87 unit itself. The asm constraints place operands in the top stack
 * registers.
 */
#include "runtime/extended.h"

#if KELDRANE_HAS_HARDWARE_EXTENDED

#include <cmath>


namespace keldrane {

bool HardExtended::isNegative() const {
  return std::signbit(value_);
}
bool HardExtended::isInfinite() const {
  return std::isinf(value_);
}

HardExtended HardExtended::quotient(HardExtended a, HardExtended b) {
  return fromNative(a.value_ / b.value_);
}

// The only machine code of the arithmetic besides the control registers.
HardExtended scaledLog2(HardExtended x, HardExtended y) {
  long double result;
  // FYL2X pops the stack, so its second input must be listed as clobbered to keep the compiler's
  // view of the stack right.
  __asm__("fyl2x" : "=t"(result) : "0"(x.native()), "u"(y.native()) : "st(1)");
  return HardExtended::fromNative(result);
}

HardExtended twoToPowerMinusOne(HardExtended x) {
  long double result;
  __asm__("f2xm1" : "=t"(result) : "0"(x.native()));
  return HardExtended::fromNative(result);
}

HardExtended scaleByPowerOfTwo(HardExtended x, int n) {
  const auto power = static_cast<long double>(n);
  long double result;
  // FSCALE leaves the power in st(1), so no clobber is listed.
  __asm__("fscale" : "=t"(result) : "0"(x.native()), "u"(power));
  return HardExtended::fromNative(result);
}

}  // namespace keldrane

#endif  // KELDRANE_HAS_HARDWARE_EXTENDED
