#pragma once

#include <source_location>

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

}  // namespace keldrane
