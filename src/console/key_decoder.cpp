/*
 * Turns terminal bytes into key presses. feed appends to partial_ and decodes at once; an
 * unfinished Esc sequence stays there until later bytes complete it or advance has counted
 * kEscapeTimeout and flushes it. Decoded keys wait in decoded_, oldest first, for takeInput.
 */
#include "console/key_decoder.h"

namespace keldrane {

// Plain bytes only for now: every byte is a key with scan code 0, except that
// the erase byte is Backspace and an Esc sequence is dropped whole.
void KeyDecoder::feed(std::string_view bytes) {
  partial_.append(bytes);
  decodeAvailable(false);
}

void KeyDecoder::advance(std::chrono::milliseconds elapsed) {
  partialAge_ += elapsed;
  if (!partial_.empty() && partialAge_ >= kEscapeTimeout) decodeAvailable(true);
}

std::chrono::milliseconds KeyDecoder::timeUntilFlush() const {
  if (partial_.empty()) return std::chrono::milliseconds::max();
  return partialAge_ >= kEscapeTimeout ? std::chrono::milliseconds{0} : kEscapeTimeout - partialAge_;
}

DecodedInput KeyDecoder::takeInput() {
  DecodedInput input = decoded_.front();
  decoded_.pop_front();
  return input;
}

void KeyDecoder::emitKey(std::uint8_t character, std::uint8_t scanCode, bool printerCopy) {
  DecodedInput input;
  input.key = KeyPress{character, scanCode};
  input.printerCopy = printerCopy;
  decoded_.push_back(input);
}

// Without flushPartial, an unfinished sequence ends the loop and its bytes stay in partial_; with
// it, nothing is held back.
void KeyDecoder::decodeAvailable(bool flushPartial) {
  std::size_t i = 0;
  while (i < partial_.size()) {
    auto byte = static_cast<std::uint8_t>(partial_[i]);
    if (byte == 0x1B) {
      if (i + 1 >= partial_.size()) {
        if (!flushPartial) break;
        emitKey(27, 1);
        ++i;
        continue;
      }
      // Drop a CSI or SS3 sequence whole.
      std::size_t j = i + 1;
      char kind = partial_[j];
      if (kind == '[' || kind == 'O') {
        ++j;
        // The sequence ends at its first byte from 0x40 to 0x7E: in Esc [ 3 ~ that is index 3, so
        // decoding goes on at 4.
        while (j < partial_.size() && (static_cast<std::uint8_t>(partial_[j]) < 0x40 ||
                                       static_cast<std::uint8_t>(partial_[j]) > 0x7E)) {
          ++j;
        }
        if (j >= partial_.size()) {
          if (!flushPartial) break;
          i = j;
          continue;
        }
        i = j + 1;
        continue;
      }
      emitKey(27, 1);
      ++i;
      continue;
    }
    if (byte == eraseByte_ || byte == 0x7F) {
      emitKey(8, 14);
    } else {
      emitKey(byte, 0);
    }
    ++i;
  }
  partial_.erase(0, i);
  // The wait starts over, so a leftover partial gets the full timeout after each feed.
  partialAge_ = std::chrono::milliseconds{0};
}

}  // namespace keldrane
