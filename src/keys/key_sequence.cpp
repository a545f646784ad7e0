/*
 * Splits the bytes after Esc [ or Esc O into marker, parameters, intermediate and final byte. Each
 * call uses a fresh parser and starts over, so an incomplete sequence must be passed again whole,
 * with its new bytes. A malformed sequence is still read up to its final byte, so that its full
 * length is known.
 */
#include "keys/key_sequence.h"

namespace keldrane {
namespace {

constexpr std::size_t kIntroducer = 2;  // Esc and [ or O

class SequenceParser {
 public:
  explicit SequenceParser(bool ss3) { sequence_.ss3 = ss3; }

  // Reads the bytes after the introducer.
  SequenceParse parse(std::string_view bytes) {
    std::size_t i = 0;
    if (!sequence_.ss3 && !bytes.empty()) {
      auto first = static_cast<std::uint8_t>(bytes[0]);
      if (first == '[') return linuxConsoleKey(bytes);
      if (first >= '<' && first <= '?') {
        sequence_.prefix = static_cast<char>(first);
        i = 1;
      }
    }
    // Esc [1;5A is seen here as 1;5A: the parameters become 1 and 5, and A at index 3 gives the
    // length 2 + 3 + 1 = 6.
    for (; i < bytes.size(); ++i) {
      auto byte = static_cast<std::uint8_t>(bytes[i]);
      if (isParameterByte(byte)) {
        addParameterByte(byte);
      } else if (isIntermediateByte(byte) && !sequence_.ss3) {
        // rxvt ends Shift with an editing key in $, which is otherwise an
        // intermediate byte.
        if (byte == '$' && sequence_.prefix == 0) return complete(byte, kIntroducer + i + 1);
        if (sequence_.intermediate != 0) sequence_.malformed = true;
        sequence_.intermediate = static_cast<char>(byte);
      } else if (isFinalByte(byte)) {
        return complete(byte, kIntroducer + i + 1);
      } else {
        // The offending byte is not counted, so that it can still be decoded as the start of
        // something else.
        return SequenceParse{SequenceStatus::broken, kIntroducer + i, sequence_};
      }
    }
    return SequenceParse{SequenceStatus::incomplete, 0, sequence_};
  }

 private:
  SequenceParse linuxConsoleKey(std::string_view bytes) {
    if (bytes.size() < 2) return SequenceParse{SequenceStatus::incomplete, 0, sequence_};
    // The prefix tells the A of F1 from the A of a cursor key.
    sequence_.prefix = '[';
    auto byte = static_cast<std::uint8_t>(bytes[1]);
    if (!isFinalByte(byte))
      return SequenceParse{SequenceStatus::broken, kIntroducer + 1, sequence_};
    return complete(byte, kIntroducer + 2);
  }

  void addParameterByte(std::uint8_t byte) {
    constexpr int kLargest = 1'000'000;  // larger numbers are nonsense; keep them from overflowing
    // A leading ; therefore opens two parameters: ;5 gives an absent first one and 5 as the
    // second.
    if (sequence_.count == 0) startParameter();
    if (byte >= '0' && byte <= '9') {
      int& value = current();
      if (value == ControlSequence::kAbsent) value = 0;
      // Checked before multiplying: 999,999 may still grow to 9,999,999, and further digits are
      // ignored.
      if (value < kLargest) value = value * 10 + (byte - '0');
    } else if (byte == ';') {
      startParameter();
    } else if (byte == ':') {
      // Staying on the last slot keeps current() inside the array while the rest is read.
      if (++sub_ >= ControlSequence::kMaxSubParameters) {
        sequence_.malformed = true;
        sub_ = ControlSequence::kMaxSubParameters - 1;
      }
    } else {
      sequence_.malformed = true;  // a private marker after the start
    }
  }

  void startParameter() {
    sub_ = 0;
    if (sequence_.count == ControlSequence::kMaxParameters) {
      sequence_.malformed = true;
      return;
    }
    // The array starts zeroed, but 0 is a number a terminal can send; only kAbsent makes
    // parameter() use its fallback.
    sequence_.parameters[static_cast<std::size_t>(sequence_.count)].fill(ControlSequence::kAbsent);
    ++sequence_.count;
  }

  int& current() {
    return sequence_
        .parameters[static_cast<std::size_t>(sequence_.count - 1)][static_cast<std::size_t>(sub_)];
  }

  SequenceParse complete(std::uint8_t final, std::size_t length) {
    sequence_.final = static_cast<char>(final);
    return SequenceParse{SequenceStatus::complete, length, sequence_};
  }

  ControlSequence sequence_;
  int sub_ = 0;
};

}  // namespace

// Needs at least two bytes, since the introducer is read unchecked.
SequenceParse parseControlSequence(std::string_view bytes) {
  return SequenceParser(bytes[1] == 'O').parse(bytes.substr(kIntroducer));
}

}  // namespace keldrane
