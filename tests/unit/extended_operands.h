#pragma once

// Extended operands for comparing the software type with a reference: the
// x87 where the test runs on one, the golden tables made on one elsewhere
// (tools/gen_extended_tables.cpp). Only integer code: the same operands from
// the same seed on every CPU.

#include <cstdint>
#include <ostream>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/extended_format.h"

namespace keldrane::fixtures {

struct Bits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
  friend bool operator==(const Bits&, const Bits&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bits& b) {
  return out << std::hex << b.signAndExponent << ':' << b.significand << std::dec;
}

// Canonical encodings spread over every exponent, with the shapes that reach
// the corners of rounding: short significands (exact results and ties),
// significands of all ones (carries), subnormals and zeros, both signs.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  std::uint64_t next() { return random_(); }

  // An integer of [low, high] by Lemire's nearly divisionless method: the high
  // word of a draw times the range, draws that would bias it refused. Written
  // out rather than left to std::uniform_int_distribution, whose algorithm
  // differs between C++ libraries; this one gives the draws the golden tables
  // were made with.
  int uniform(int low, int high) {
    const auto range = static_cast<std::uint64_t>(high - low) + 1;
    auto product = static_cast<unsigned __int128>(next()) * range;
    if (static_cast<std::uint64_t>(product) < range) {
      const std::uint64_t threshold = (0 - range) % range;
      while (static_cast<std::uint64_t>(product) < threshold) {
        product = static_cast<unsigned __int128>(next()) * range;
      }
    }
    return low + static_cast<int>(product >> 64);
  }

  // Each draw is its own statement, so that the sequence does not depend on
  // the compiler's order of evaluation.
  std::uint64_t significand() {
    const int shape = uniform(0, 5);
    const std::uint64_t bits = next();
    switch (shape) {
      case 0: {  // a few leading bits only
        const int kept = uniform(1, 40);
        return kExtendedIntegerBit | ((bits >> 1) & ~(~std::uint64_t{0} >> kept));
      }
      case 1:  // all ones from some place on
        return ~std::uint64_t{0} << uniform(0, 63);
      case 2:  // a power of two
        return kExtendedIntegerBit;
      case 3: {  // a tie-prone tail: a single bit low down
        const int place = uniform(0, 43);
        return kExtendedIntegerBit | (bits & ~(~std::uint64_t{0} >> 20)) |
               (std::uint64_t{1} << place);
      }
      default:
        return kExtendedIntegerBit | bits;
    }
  }

  // A value with the given unbiased exponent; below the normal range it turns
  // into the subnormal of the same magnitude, truncated, or zero.
  Bits withExponent(int exponent) {
    const auto sign = static_cast<std::uint16_t>((next() & 1) != 0 ? kExtendedSignBit : 0);
    const std::uint64_t sig = significand();
    const int biased = exponent + kExtendedExponentBias;
    if (biased >= kExtendedMaxBiased)
      return {static_cast<std::uint16_t>(sign | (kExtendedMaxBiased - 1)), sig};
    if (biased >= 1) return {static_cast<std::uint16_t>(sign | biased), sig};
    const int shift = 1 - biased;
    return {sign, shift >= 64 ? 0 : sig >> shift};
  }

  int anyExponent() { return uniform(-kExtendedExponentBias - 64, kExtendedExponentBias); }

  Bits any() {
    if (uniform(0, 63) == 0) return withExponent(-kExtendedExponentBias - 70);  // zero
    return withExponent(anyExponent());
  }

 private:
  std::mt19937_64 random_;
};

enum class Pairing { independent, closeExponents, nearResultLimits };
enum class Operation { sum, product, quotient };

// Pairs of operands; the near-limits pairing aims the result at the subnormal
// range or at overflow.
inline std::vector<std::pair<Bits, Bits>> operandPairs(std::uint64_t seed, int count,
                                                       Operation operation) {
  OperandSource source(seed);
  std::vector<std::pair<Bits, Bits>> pairs;
  pairs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto pairing = static_cast<Pairing>(i % 3);
    int first = source.anyExponent();
    int second = source.anyExponent();
    if (pairing == Pairing::closeExponents) {
      second = first + source.uniform(-70, 70);
    } else if (pairing == Pairing::nearResultLimits) {
      const bool low = source.uniform(0, 1) == 0;
      const int target =
          low ? source.uniform(-kExtendedExponentBias - 66, -kExtendedExponentBias + 3)
              : source.uniform(kExtendedExponentBias - 2, kExtendedExponentBias + 1);
      if (operation == Operation::sum) {
        first = std::min(target, kExtendedExponentBias);
        second = first - source.uniform(0, 3);
      } else {
        second = operation == Operation::quotient ? first - target : target - first;
      }
    }
    Bits a = source.withExponent(first);
    Bits b = source.withExponent(second);
    if (source.uniform(0, 99) == 0) a.signAndExponent &= kExtendedSignBit, a.significand = 0;
    if (source.uniform(0, 99) == 0) b.signAndExponent &= kExtendedSignBit, b.significand = 0;
    if (source.uniform(0, 49) == 0) b = a;  // equal operands: x - x, x / x
    pairs.emplace_back(a, b);
  }
  return pairs;
}

// Zeros, infinities, quiet and signalling NaNs, the range's ends and subnormals.
inline const std::vector<Bits>& specialOperands() {
  static const std::vector<Bits> values = [] {
    std::vector<Bits> list;
    const Bits magnitudes[] = {
        {0x0000, 0},
        {0x7FFF, kExtendedIntegerBit},  // infinity
        {0x7FFF, 0xC000000000000000u},  // quiet NaN
        {0x7FFF, 0xC000000000001234u},  // quiet NaN with a payload
        {0x7FFF, 0x8000000000000001u},  // signalling NaN
        {0x7FFF, 0x8000000000005678u},  // signalling NaN with a payload
        {0x0000, 1},                    // the smallest subnormal
        {0x0000, 0x7FFFFFFFFFFFFFFFu},  // the largest subnormal
        {0x0001, kExtendedIntegerBit},  // the smallest normal
        {0x7FFE, 0xFFFFFFFFFFFFFFFFu},  // the largest finite
        {0x3FFF, kExtendedIntegerBit},  // 1
        {0x3FFF, 0xC000000000000000u},  // 1.5
        {0x4000, 0xFFFFFFFFFFFFFFFFu},
        // Encodings without a value of their own: the x87 reads the first as
        // the subnormal of that significand and rejects the others.
        {0x0000, 0x8000000000000001u},  // pseudo-subnormal
        {0x3FFF, 0x4000000000000000u},  // unnormal
        {0x7FFF, 0x0000000000000000u},  // pseudo-infinity
        {0x7FFF, 0x4000000000000001u},  // pseudo-NaN
    };
    for (const Bits& m : magnitudes) {
      list.push_back(m);
      list.push_back(
          {static_cast<std::uint16_t>(m.signAndExponent | kExtendedSignBit), m.significand});
    }
    return list;
  }();
  return values;
}

// Values aimed at the binary32 and binary64 ranges, their subnormals and
// beyond, after the special operands: the inputs of the rounding to Single and double.
inline std::vector<Bits> roundingValues(std::uint64_t seed, int count) {
  OperandSource source(seed);
  std::vector<Bits> values(specialOperands());
  for (int i = 0; i < count; ++i) {
    const int centre = i % 2 == 0 ? (source.uniform(0, 1) == 0 ? -149 : 127)
                                  : (source.uniform(0, 1) == 0 ? -1074 : 1023);
    values.push_back(i % 5 == 0 ? source.any()
                                : source.withExponent(centre + source.uniform(-30, 4)));
  }
  return values;
}

// How many random inputs each golden table records.
inline constexpr int kRecordedInputs = 100'000;

// The operations the golden tables record, each with the seed of its operands.
struct RecordedOperation {
  std::string_view name;
  Operation operands;
  std::uint64_t seed;
};

inline constexpr RecordedOperation kRecordedOperations[] = {
    {"sum", Operation::sum, 1001},
    {"difference", Operation::sum, 1002},
    {"product", Operation::product, 1003},
    {"quotient", Operation::quotient, 1004},
};

// The recorded operation on either Extended type; the quotient without its fault checks.
template <class E>
E applyOperation(std::string_view name, E a, E b) {
  if (name == "sum") return a + b;
  if (name == "difference") return a - b;
  if (name == "product") return a * b;
  return E::quotient(a, b);
}

}  // namespace keldrane::fixtures
