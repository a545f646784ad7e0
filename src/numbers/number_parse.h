#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "runtime/extended.h"
#include "runtime/text.h"

namespace keldrane {

enum class NumberTarget { single, double_ };

struct ParsedNumber {
  double value = 0.0;         // for the Single target, exactly the Single
  std::size_t end = 0;        // just after the number and its accepted suffix
  std::uint8_t stopChar = 0;  // first non-blank after end, upper-cased; 0 at the end
  Single asSingle() const { return static_cast<Single>(value); }
};

// Reads one number from text at start. Never rejects a text: without digits it
// reads as 0. Raises run-time error 6 "Overflow" or 13 "Type mismatch".
ParsedNumber parseNumber(const Text& text, std::size_t start, NumberTarget target,
                         std::source_location where = std::source_location::current());

// The number at the start of text, as a double; what follows it is ignored.
double leadingValue(const Text& text, std::source_location where = std::source_location::current());

}  // namespace keldrane
