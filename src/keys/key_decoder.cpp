#include "keys/key_decoder.h"

#include <algorithm>
#include <array>

#include "charset/control_codes.h"
#include "charset/cp437.h"
#include "keys/host_keys.h"
#include "keys/key_sequence.h"
#include "keys/key_tables.h"
#include "keys/sequence_keys.h"

// The choices of the decoding (the host keys are in host_keys.h):
// - Plain typed characters carry the scan code of their US-layout key; a
//   character from outside ASCII has scan code 0, as on a PC where such a
//   character is typed with Alt and the numeric keypad. That keeps the codes
//   0xE0 and 0xF0 (alpha, the identity sign) typed characters.
// - 0x7F and the erase byte are Backspace. When the erase byte is 0x7F, 0x08
//   comes from Ctrl+H or Ctrl+Backspace, which legacy terminals do not tell
//   apart; it is Ctrl+H (8), which the editor treats as Backspace as well.
//   Ctrl+Backspace (127) comes from the terminals that report it distinctly.
// - A bracketed paste is typed text: a line end, Esc or other control code in
//   it is dropped, so that a paste never finishes or erases an entry; Tab stays.
// - Terminal strings (OSC, DCS, SOS, PM, APC: Esc with ], P, X, ^ or _, or
//   their 8-bit forms) are late replies to another program's queries
//   (colours, version, title, clipboard, capabilities): they are dropped up to
//   their terminator, ST or, for OSC, BEL, however long they are and however
//   slowly they come. CAN or SUB cancels one, any other Esc ends it and starts
//   afresh, and so does a control byte other than BEL, which no reply holds
//   (Enter, Tab, Backspace): that byte is a key again. Esc with an introducer and then such
//   a byte is Alt with the introducer's key, then that key.
// - A started CSI sequence likewise waits past the escape timeout for its
//   final byte, or for a byte that breaks it; Esc [ and then a byte that
//   breaks it is Alt+[, then that key. A reply split by a slow link is never
//   typed. Only Esc alone, Esc O and a cut-off character count at the timeout.
// - The 8-bit introducers (0x90 DCS, 0x98 SOS, 0x9B CSI, 0x9D OSC, 0x9E PM,
//   0x9F APC) and ST (0x9C) can never begin a UTF-8 character, so they are
//   read as such wherever they come; in a string, 0x9C ends it only where it
//   does not continue a UTF-8 character of the string's text.

namespace keldrane {
namespace {

using std::chrono::milliseconds;

constexpr std::uint8_t kCancel = 0x18;  // CAN
constexpr std::uint8_t kEightBitCsi = 0x9B;
constexpr std::uint8_t kEightBitSt = 0x9C;
constexpr std::uint8_t kSubstitute = 0x1A;  // SUB
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr int kPasteBegin = 200;

bool isCursorReport(const ControlSequence& sequence) {
  return sequence.final == 'R' && (sequence.prefix == 0 || sequence.prefix == '?') &&
         sequence.intermediate == 0 && !sequence.malformed && sequence.count >= 2;
}

// A byte that no reply's text holds: a terminator, a cancel, a key. BEL is
// text in a string other than OSC, as before.
bool isControlByte(std::uint8_t byte) {
  return (byte < kSpace && byte != kBell) || byte == kDelete;
}

bool isPasteBegin(const ControlSequence& sequence) {
  return sequence.final == '~' && sequence.prefix == 0 && sequence.intermediate == 0 &&
         sequence.count == 1 && sequence.parameter(0, 0, -1) == kPasteBegin;
}

// The number of bytes of a UTF-8 sequence by its lead byte; 0 for a byte that
// cannot start one.
std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool isValidCodePoint(char32_t code, std::size_t length) {
  constexpr std::array<char32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length]) return false;  // an overlong form
  if (code >= 0xD800 && code <= 0xDFFF) return false;
  return code <= 0x10FFFF;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  pasteQuiet_ = milliseconds{0};
  partial_.append(bytes);
  decodeAvailable(false);
}

void KeyDecoder::advance(milliseconds elapsed) {
  partialAge_ += elapsed;
  if (inPaste_) {
    pasteQuiet_ += elapsed;
    if (pasteQuiet_ >= kPasteTimeout) inPaste_ = false;
  }
  if (waitsForTimeout() && partialAge_ >= kEscapeTimeout) decodeAvailable(true);
}

// A started string or CSI sequence, or the skipping of an overlong one,
// waits for bytes alone; Esc, Esc O, a cut-off character and a cut-off paste
// end marker count at the timeout.
bool KeyDecoder::waitsForTimeout() const {
  if (partial_.empty() || controlString_ != ControlString::none || skippingOverlong_) return false;
  std::string_view bytes = partial_;
  if (bytes.size() >= 2 && bytes[0] == kEscape && bytes[1] == kEscape) bytes.remove_prefix(1);
  const bool startedCsi = bytes.size() >= 2 && bytes[0] == kEscape && bytes[1] == '[';
  return !startedCsi && static_cast<std::uint8_t>(bytes[0]) != kEightBitCsi;
}

milliseconds KeyDecoder::timeUntilFlush() const {
  if (!waitsForTimeout()) return milliseconds::max();
  return partialAge_ >= kEscapeTimeout ? milliseconds{0} : kEscapeTimeout - partialAge_;
}

DecodedInput KeyDecoder::takeInput() {
  DecodedInput input = decoded_[taken_++];
  // Emptied, the buffer is used again from its start with the room it has.
  if (taken_ == decoded_.size()) {
    decoded_.clear();
    taken_ = 0;
  }
  return input;
}

void KeyDecoder::emit(std::optional<DecodedInput> input) {
  if (input) decoded_.push_back(*input);
}

void KeyDecoder::decodeAvailable(bool flush) {
  std::string_view bytes = partial_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t used = decodeOne(bytes.substr(done), flush);
    if (used == 0) break;
    done += used;
  }
  partial_.erase(0, done);
  partialAge_ = milliseconds{0};
}

// The kind of terminal string that Esc and this byte, or this 8-bit
// introducer, begin, if any.
std::optional<KeyDecoder::ControlString> KeyDecoder::controlStringOf(std::uint8_t introducer) {
  switch (introducer) {
    case ']':
    case 0x9D:
      return ControlString::operatingSystem;
    case 'P':
    case 'X':
    case '^':
    case '_':
    case 0x90:
    case 0x98:
    case 0x9E:
    case 0x9F:
      return ControlString::other;
    default:
      return std::nullopt;
  }
}

void KeyDecoder::beginControlString(ControlString kind, std::uint8_t introducer) {
  controlString_ = kind;
  stringIntroducer_ = introducer;
  stringLength_ = 0;
  stringUtf8Pending_ = 0;
}

void KeyDecoder::endControlString() {
  controlString_ = ControlString::none;
  stringLength_ = 0;
}

std::size_t KeyDecoder::skipControlString(std::string_view bytes, bool flush) {
  auto byte = static_cast<std::uint8_t>(bytes[0]);
  if (byte == kEscape) {
    if (bytes.size() == 1) return 0;  // ST, or the start of something new: the next byte tells
    endControlString();
    if (bytes[1] == '\\') return 2;
    if (bytes[1] == kEscape) return 1;  // a cut-off terminator: the next Esc starts afresh
    return decodeEscape(bytes, flush, false);
  }
  if (endsControlString(byte)) {
    endControlString();
    return 1;
  }
  if (isControlByte(byte)) {
    // No reply holds it: the string was none, or is over, and the byte is a key.
    if (stringLength_ == 0 && stringIntroducer_ != 0) {
      emit(characterInput(stringIntroducer_, Modifiers{.alt = true}));
    }
    endControlString();
    return decodeOne(bytes, flush);
  }
  return skipStringText(bytes);
}

// BEL ends an OSC, CAN and SUB cancel any string, and ST ends one where it
// does not continue a UTF-8 character of the string's text.
bool KeyDecoder::endsControlString(std::uint8_t byte) const {
  return (byte == kBell && controlString_ == ControlString::operatingSystem) || byte == kCancel ||
         byte == kSubstitute || (byte == kEightBitSt && stringUtf8Pending_ == 0);
}

// The string's text up to the first byte that may end it, dropped; the
// UTF-8 characters in it are followed so that ST is told from their bytes.
std::size_t KeyDecoder::skipStringText(std::string_view bytes) {
  std::size_t run = 0;
  for (; run < bytes.size(); ++run) {
    auto next = static_cast<std::uint8_t>(bytes[run]);
    if (isControlByte(next) || endsControlString(next)) break;
    if (std::size_t length = utf8Length(next); length > 0) {
      stringUtf8Pending_ = length - 1;
    } else if (next >= 0x80 && next <= 0xBF && stringUtf8Pending_ > 0) {
      --stringUtf8Pending_;
    } else {
      stringUtf8Pending_ = 0;
    }
  }
  stringLength_ += run;
  return run;
}

std::size_t KeyDecoder::decodeOne(std::string_view bytes, bool flush) {
  auto byte = static_cast<std::uint8_t>(bytes[0]);
  if (skippingOverlong_) {
    if (isParameterByte(byte) || isIntermediateByte(byte)) return 1;
    skippingOverlong_ = false;
    if (isFinalByte(byte)) return 1;
  }
  if (controlString_ != ControlString::none) return skipControlString(bytes, flush);
  if (inPaste_) return decodePasted(bytes, flush);
  if (byte == kEscape) return decodeEscape(bytes, flush, false);
  if (byte >= 0x80 && utf8Length(byte) == 0) return decodeEightBit(bytes);
  if (byte >= 0x80) return decodeUtf8(bytes, flush, false);
  if (byte == kDelete || byte == eraseByte_) {
    emit(namedInput(TerminalKey::backspace, Modifiers{}));
  } else if (byte < kSpace) {
    emit(keyInput(pcKeyOfControlByte(byte)));
  } else {
    emit(keyInput(KeyPress{byte, scanCodeOfCharacter(byte)}));
  }
  return 1;
}

// Esc alone (after the timeout), Esc with a key (Alt), a CSI or SS3 sequence,
// or Esc before a sequence (Alt with that key, as rxvt and screen send it).
std::size_t KeyDecoder::decodeEscape(std::string_view bytes, bool flush, bool alt) {
  if (bytes.size() == 1) {
    if (!flush) return 0;
    emit(namedInput(TerminalKey::escape, Modifiers{}));
    return 1;
  }
  auto next = static_cast<std::uint8_t>(bytes[1]);
  if (next == 'O' && bytes.size() == 2 && flush) {
    emit(characterInput(next, Modifiers{.alt = true}));  // Esc O alone is Alt+O
    return 2;
  }
  if (next == '[' || next == 'O') return decodeSequence(bytes, flush, alt, false);
  if (!alt && next < 0x80) {
    if (std::optional<ControlString> kind = controlStringOf(next)) {
      beginControlString(*kind, next);
      return 2;
    }
  }
  if (next == kEscape) return decodeEscapeBeforeEscape(bytes, flush);
  if (next >= 0x80) return 1;  // the PC has no Alt with such a character: it comes alone
  if (next < kSpace || next == kDelete) {
    emit(altControlInput(next, eraseByte_));
  } else {
    emit(characterInput(next, Modifiers{.alt = true}));
  }
  return 2;
}

// Esc, then Esc: Alt with the sequence that the second one starts, as rxvt
// and screen send it, else the first is the Esc key.
std::size_t KeyDecoder::decodeEscapeBeforeEscape(std::string_view bytes, bool flush) {
  if (bytes.size() == 2 && !flush) return 0;
  if (bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
    std::size_t used = decodeEscape(bytes.substr(1), flush, true);
    return used == 0 ? 0 : used + 1;
  }
  emit(namedInput(TerminalKey::escape, Modifiers{}));
  return 1;
}

// A started sequence waits for its final byte however long that takes: a
// reply split by a slow link must not be typed.
std::size_t KeyDecoder::decodeSequence(std::string_view bytes, bool flush, bool alt,
                                       bool eightBit) {
  SequenceParse parse = parseControlSequence(bytes);
  Modifiers extra{.alt = alt};
  switch (parse.status) {
    case SequenceStatus::incomplete:
      if (bytes.size() > kMaxSequence) {
        skippingOverlong_ = true;
        return bytes.size();
      }
      // A cut-off SS3 sequence goes whole at the timeout: no reply is one.
      if (flush && bytes[1] == 'O') return bytes.size();
      return 0;
    case SequenceStatus::broken:
      // Esc [ and a key that cannot follow it: Alt+[, then that key; before
      // another Esc it was cut off.
      if (parse.length == 2 && !eightBit && bytes[2] != kEscape) {
        emit(characterInput(static_cast<std::uint8_t>(bytes[1]), {.alt = true}));
      }
      return parse.length;  // the byte that broke it starts afresh
    case SequenceStatus::complete:
      break;
  }
  const ControlSequence& sequence = parse.sequence;
  if (sequence.ss3) {
    emit(ss3Input(sequence, extra));
  } else if (cursorReportExpected_ && isCursorReport(sequence)) {
    cursorReportExpected_ = false;
    emit(CursorReport{.row = sequence.parameter(0, 0, 1), .column = sequence.parameter(1, 0, 1)});
  } else if (isPasteBegin(sequence)) {
    inPaste_ = true;
  } else {
    emit(controlSequenceInput(sequence, extra));
  }
  return parse.length;
}

// A byte that cannot begin a UTF-8 character: an 8-bit introducer, or a
// stray byte, which is dropped.
std::size_t KeyDecoder::decodeEightBit(std::string_view bytes) {
  auto byte = static_cast<std::uint8_t>(bytes[0]);
  if (std::optional<ControlString> kind = controlStringOf(byte)) {
    beginControlString(*kind, 0);
    return 1;
  }
  if (byte != kEightBitCsi) return 1;
  // As Esc [: the sequence's bytes after the introducer, as far as one can go.
  std::string sevenBit = "\x1b";
  sevenBit += '[';
  sevenBit.append(bytes.substr(1, kMaxSequence));
  std::size_t used = decodeSequence(sevenBit, false, false, true);
  if (used == 0) return 0;
  return std::min(used - 1, bytes.size());
}

std::size_t KeyDecoder::decodeUtf8(std::string_view bytes, bool flush, bool pasted) {
  auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = utf8Length(lead);
  if (length == 0) return 1;  // a stray continuation byte or an invalid lead byte
  auto code = static_cast<char32_t>(lead & (0x7F >> length));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return flush ? bytes.size() : 0;
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if ((byte & 0xC0) != 0x80) return i;  // cut off: drop what came, decode the rest
    code = (code << 6) | (byte & 0x3F);
  }
  if (!isValidCodePoint(code, length)) return length;
  if (code < 0xA0) {
    // U+0080 to U+009F: xterm's 8-bit meta with a control byte.
    if (!pasted) emit(altControlInput(static_cast<std::uint8_t>(code - 0x80), eraseByte_));
  } else if (auto character = unicodeToCp437(code)) {
    emit(keyInput(KeyPress{*character, 0}));
  }
  return length;
}

std::size_t KeyDecoder::decodePasted(std::string_view bytes, bool flush) {
  auto byte = static_cast<std::uint8_t>(bytes[0]);
  if (byte == kEscape) {
    if (bytes.starts_with(kPasteEnd)) {
      inPaste_ = false;
      return kPasteEnd.size();
    }
    if (kPasteEnd.starts_with(bytes)) return flush ? bytes.size() : 0;
    return 1;
  }
  if (byte >= 0x80) return decodeUtf8(bytes, flush, true);
  if (byte == kTab) {
    emit(namedInput(TerminalKey::tab, Modifiers{}));
  } else if (byte >= kSpace && byte < kDelete) {
    emit(keyInput(KeyPress{byte, scanCodeOfCharacter(byte)}));
  }
  return 1;
}

bool handToReceiver(const DecodedInput& input, KeyReceiver& receiver) {
  if (const auto* pressed = std::get_if<DecodedKey>(&input)) {
    receiver.receiveKey(pressed->key);
    if (pressed->printerCopy) receiver.receivePrinterCopyRequest();
    return true;
  }
  if (std::holds_alternative<PauseRequest>(input)) {
    receiver.receivePauseRequest();
    return true;
  }
  return false;
}

}  // namespace keldrane
