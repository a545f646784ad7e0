#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldrane {

// The syntax of the control sequences a terminal sends for keys and replies:
// CSI (Esc [) and SS3 (Esc O) with their parameters, intermediate byte and
// final byte. What a sequence means is the decoder's business, not this file's.

inline bool isParameterByte(std::uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
inline bool isIntermediateByte(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
inline bool isFinalByte(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// A CSI or SS3 sequence as read: parameters with their ':' sub-parameters.
struct ControlSequence {
  static constexpr int kMaxParameters = 8;
  static constexpr int kMaxSubParameters = 3;
  static constexpr int kAbsent = -1;

  bool ss3 = false;
  char prefix = 0;  // a private marker < = > ?, or [ for the Linux console's F1 to F5
  char intermediate = 0;
  char final = 0;
  int count = 0;
  bool malformed = false;  // too many (sub-)parameters, two intermediates, a misplaced marker
  std::array<std::array<int, kMaxSubParameters>, kMaxParameters> parameters{};

  // The sub-parameter `sub` of parameter `index`, or `fallback` where it is absent.
  int parameter(int index, int sub, int fallback) const {
    if (index >= count) return fallback;
    int value = parameters[static_cast<std::size_t>(index)][static_cast<std::size_t>(sub)];
    return value == kAbsent ? fallback : value;
  }
};

enum class SequenceStatus { complete, incomplete, broken };

struct SequenceParse {
  SequenceStatus status = SequenceStatus::incomplete;
  std::size_t length = 0;  // complete: the whole sequence; broken: the bytes before the fault
  ControlSequence sequence;
};

// Reads the sequence at the start of `bytes`, which begin with Esc and the
// introducer [ or O; incomplete while its final byte has not come yet.
SequenceParse parseControlSequence(std::string_view bytes);

}  // namespace keldrane
