#pragma once

#include <source_location>
#include <type_traits>

#include "runtime/run_time_error.h"

namespace keldrane {

// The right operand of / for either Extended type. Converting to it records
// where the division stands, so that a fault names that spot and not a header.
template <class E>
struct DivisorOf {
  // Implicit on purpose: every `a / b` converts b here, at the caller's place.
  DivisorOf(E divisorValue,  // NOLINT(google-explicit-constructor)
            std::source_location divisionPlace = std::source_location::current())
      : value(divisorValue), where(divisionPlace) {}
  E value;
  std::source_location where;
};

// The fault rule of division, the same for both Extended types: a non-zero
// value divided by zero is run-time error 11, zero by zero (an invalid
// operation) is error 6; otherwise the rounded quotient.
template <class E>
E checkedDivide(E dividend, E divisor, std::source_location where) {
  if (divisor.isZero()) {
    raiseRunTimeError(dividend.isZero() ? ErrorNumber::overflow : ErrorNumber::divisionByZero,
                      where);
  }
  return E::quotient(dividend, divisor);
}

template <class E>
requires requires(E a, E b) {
  E::quotient(a, b);
}
E operator/(E dividend, std::type_identity_t<DivisorOf<E>> divisor) {
  return checkedDivide(dividend, divisor.value, divisor.where);
}

}  // namespace keldrane
