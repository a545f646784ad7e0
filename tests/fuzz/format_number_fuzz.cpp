// formatNumber on every bit pattern the fuzzer finds: at most 13 characters, no
// trailing blank, the same text from the allocation-free form, and for finite
// values the text of the exact model; the non-finite values give their markers.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../checkers/format_model.h"
#include "fuzz_support.h"
#include "numbers/number_format.h"

namespace keldrane::fuzz {
namespace {

// The marker text of an infinity or NaN, after the sign position.
std::string nonFiniteBody(std::uint32_t bits) {
  const std::uint32_t fraction = bits & 0x007FFFFFU;
  if (fraction == 0) return "1.#INF";
  if (bits == 0xFFC00000U) return "1.#IND";  // the x87 default NaN
  return (fraction & 0x00400000U) != 0 ? "1.#QNAN" : "1.#SNAN";
}

void checkBits(std::uint32_t bits) {
  const Single value = std::bit_cast<Single>(bits);
  const Text text = formatNumber(value);
  require(!text.empty() && text.size() <= 13, "the text has 1 to 13 characters");
  require(text.back() != ' ', "no trailing blank");
  NumberTextBuffer buffer{};
  const std::size_t length = formatNumberInto(value, buffer);
  require(Text(buffer.data(), length) == text, "formatNumberInto writes formatNumber's text");

  const bool finite = (bits & 0x7F800000U) != 0x7F800000U;
  if (finite) {
    require(text == checkers::modelFormat(bits), "the text agrees with the exact model");
  } else {
    const std::string sign = (bits & 0x80000000U) != 0 ? "-" : " ";
    require(text == sign + nonFiniteBody(bits), "a non-finite value shows its marker");
  }
}

}  // namespace
}  // namespace keldrane::fuzz

// Every four bytes are one Single's encoding, low byte first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t offset = 0; offset < size; offset += 4) {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    std::memcpy(bytes, data + offset, size - offset < 4 ? size - offset : 4);
    const std::uint32_t bits =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    keldrane::fuzz::checkBits(bits);
  }
  return 0;
}
