#include "runtime/extended.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// The in-memory layout of the x87 format on x86-64: 8 bytes of significand,
// then 2 bytes of sign and exponent, then padding.
struct ExtendedBytes {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
};

ExtendedBytes bytesOf(long double value) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &value, 10);
  ExtendedBytes bytes{};
  std::memcpy(&bytes.significand, raw, 8);
  std::memcpy(&bytes.signAndExponent, raw + 8, 2);
  return bytes;
}

}  // namespace

Extended Extended::fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &significand, 8);
  std::memcpy(raw + 8, &signAndExponent, 2);
  long double value = 0.0L;
  std::memcpy(&value, raw, sizeof value);
  return fromNative(value);
}

std::uint16_t Extended::signAndExponent() const { return bytesOf(value_).signAndExponent; }
std::uint64_t Extended::significand() const { return bytesOf(value_).significand; }
bool Extended::isNegative() const { return std::signbit(value_); }
bool Extended::isInfinite() const { return std::isinf(value_); }

Extended Extended::divide(Extended a, Extended b, std::source_location where) {
  if (b.isZero()) {
    if (a.isZero()) throw RunTimeError(ErrorNumber::overflow, placeOf(where));
    throw RunTimeError(ErrorNumber::divisionByZero, placeOf(where));
  }
  return fromNative(a.value_ / b.value_);
}

Single singleFromBits(std::uint32_t bits) { return std::bit_cast<Single>(bits); }
std::uint32_t bitsOfSingle(Single value) { return std::bit_cast<std::uint32_t>(value); }
double doubleFromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t bitsOfDouble(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace keldrane
