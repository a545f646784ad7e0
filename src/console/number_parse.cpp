#include "console/number_parse.h"

#include <algorithm>
#include <array>

#include "runtime/arithmetic.h"
#include "runtime/power_of_ten.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// At most this many characters, from the first one of the number (after the
// "&" prefix in the hexadecimal and octal form), take part in it.
constexpr std::size_t kScanWindow = 255;

constexpr int kMantissaDigits = 19;
constexpr int kExponentLimit = 32767;
constexpr int kLowestDecimalExponent = -346;
constexpr int kHighestDecimalExponent = 314;
constexpr std::uint8_t kAtSign = 64;

__extension__ typedef unsigned __int128 U128;

// 2^1024 - 2^970: the smallest magnitude that rounds to infinity as a double.
const Extended kDoubleOverflow = Extended::fromBits(0x43FE, 0xFFFFFFFFFFFFFC00u);

constexpr std::array<std::uint64_t, kMantissaDigits + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kMantissaDigits + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

constexpr std::uint8_t upperCase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}

constexpr bool isLeadingBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n';
}
constexpr bool isDecimalBlank(std::uint8_t c) {
  return isLeadingBlank(c) || c == '\r';
}

// A cursor over the text that reads code 0 past the end of the text and past
// the end of the scan window, so that both end a number the same way.
class CharReader {
 public:
  CharReader(const Text& text, std::size_t position)
      : text_(text), position_(position), limit_(text.size()) {}

  std::size_t position() const { return position_; }
  std::uint8_t peek() const {
    return position_ < limit_ ? static_cast<std::uint8_t>(text_[position_]) : 0;
  }
  std::uint8_t peekUpper() const { return upperCase(peek()); }
  void advance() { ++position_; }
  void openWindow() { limit_ = std::min(text_.size(), position_ + kScanWindow); }
  void skipWhile(bool (*isBlank)(std::uint8_t)) {
    while (position_ < limit_ && isBlank(peek())) ++position_;
  }

 private:
  const Text& text_;
  std::size_t position_;
  std::size_t limit_;
};

// What the suffix step needs to know about the number just read.
struct NumberForm {
  double value = 0.0;
  bool decimal = true;
  bool integral = false;
  bool sixteenBitReading = false;  // hexadecimal or octal value narrowed to 16 bits
  bool currencyFits = false;       // decimal: at most four fraction digits, no exponent letter
};

// ---- decimal form ---------------------------------------------------------

struct DecimalDigits {
  bool negative = false;
  bool anySign = false;
  bool anyDigit = false;
  bool anyPoint = false;
  bool exponentLetter = false;
  bool nonZero = false;
  bool digitsDropped = false;
  int digitsKept = 0;
  std::uint64_t kept = 0;  // the first significant digits, exactly
  int pointPlace = 0;      // significant digits before the point, or minus the zeros after it
  int fractionDigits = 0;
  int exponent = 0;
  bool exponentNegative = false;
};

void takeMantissaDigit(DecimalDigits& digits, std::uint8_t digit) {
  digits.anyDigit = true;
  if (digits.anyPoint) ++digits.fractionDigits;
  if (digit == 0 && !digits.nonZero) {
    if (digits.anyPoint) --digits.pointPlace;
    return;
  }
  digits.nonZero = true;
  if (digits.digitsKept < kMantissaDigits) {
    digits.kept = digits.kept * 10 + digit;
    ++digits.digitsKept;
  } else {
    digits.digitsDropped = true;
  }
  if (!digits.anyPoint) ++digits.pointPlace;
}

// Saturates at 32767: once past 3276 no further digit can keep it in 16 bits.
int accumulateExponent(int exponent, std::uint8_t digit) {
  if (exponent > kExponentLimit / 10) return kExponentLimit;
  return std::min(exponent * 10 + digit, kExponentLimit);
}

bool isDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// The optional "E" or "D" part; the letter opens it even when nothing follows.
void scanExponent(CharReader& reader, DecimalDigits& digits) {
  std::uint8_t letter = reader.peekUpper();
  if (letter != 'E' && letter != 'D') return;
  digits.exponentLetter = true;
  reader.advance();
  reader.skipWhile(isDecimalBlank);
  std::uint8_t sign = reader.peek();
  if (sign == '+' || sign == '-') {
    digits.exponentNegative = sign == '-';
    reader.advance();
    reader.skipWhile(isDecimalBlank);
  }
  while (isDigit(reader.peek())) {
    digits.exponent =
        accumulateExponent(digits.exponent, static_cast<std::uint8_t>(reader.peek() - '0'));
    reader.advance();
    reader.skipWhile(isDecimalBlank);
  }
}

// Sign, mantissa with one point and exponent part, blanks skipped throughout;
// the reader ends on the first non-blank after the number.
DecimalDigits scanDecimal(CharReader& reader) {
  DecimalDigits digits;
  reader.skipWhile(isDecimalBlank);
  std::uint8_t sign = reader.peek();
  if (sign == '+' || sign == '-') {
    digits.anySign = true;
    digits.negative = sign == '-';
    reader.advance();
    reader.skipWhile(isDecimalBlank);
  }
  for (;;) {
    std::uint8_t c = reader.peek();
    if (isDigit(c)) {
      takeMantissaDigit(digits, static_cast<std::uint8_t>(c - '0'));
    } else if (c == '.' && !digits.anyPoint) {
      digits.anyPoint = true;
    } else if (c == '.' && !digits.anyDigit) {
      // A second point before any digit is used up and closes the mantissa.
      reader.advance();
      reader.skipWhile(isDecimalBlank);
      break;
    } else if (c == '.') {
      return digits;  // a second point after digits ends the number unread
    } else {
      break;
    }
    reader.advance();
    reader.skipWhile(isDecimalBlank);
  }
  scanExponent(reader, digits);
  return digits;
}

// M x 10^N rounded in Extended, then to the nearest double, then signed.
double decimalValue(const DecimalDigits& digits, std::source_location where) {
  if (!digits.nonZero) return 0.0;
  std::uint64_t mantissa =
      digits.kept * kPowersOfTen[static_cast<std::size_t>(kMantissaDigits - digits.digitsKept)];
  int exponent = digits.exponentNegative ? -digits.exponent : digits.exponent;
  int scale = std::clamp(digits.pointPlace - kMantissaDigits + exponent, kLowestDecimalExponent,
                         kHighestDecimalExponent);
  Extended magnitude =
      powerOfTenScale(Extended::fromNative(static_cast<long double>(mantissa)), scale);
  if (magnitude >= kDoubleOverflow) raiseRunTimeError(ErrorNumber::overflow, where);
  double rounded = static_cast<double>(magnitude.native());
  return digits.negative ? -rounded : rounded;
}

// The at sign asks for a value with at most four decimals whose ten-thousandths
// fit a signed 64-bit integer. That is checked on the digits as written, so
// that the binary rounding of the double cannot turn a fitting value away.
bool currencyFits(const DecimalDigits& digits) {
  if (digits.fractionDigits > 4 || digits.exponentLetter) return false;
  if (!digits.nonZero) return true;
  if (digits.digitsDropped) return false;                 // 20 or more significant digits
  int scale = digits.pointPlace - digits.digitsKept + 4;  // >= 0 with at most four decimals
  if (scale > kMantissaDigits) return false;
  U128 scaled = U128{digits.kept} * kPowersOfTen[static_cast<std::size_t>(scale)];
  U128 limit = digits.negative ? U128{1} << 63 : (U128{1} << 63) - 1;
  return scaled <= limit;
}

NumberForm readDecimal(CharReader& reader, std::source_location where) {
  reader.openWindow();
  DecimalDigits digits = scanDecimal(reader);
  NumberForm form;
  form.value = decimalValue(digits, where);
  bool readNothing =
      !digits.anySign && !digits.anyDigit && !digits.anyPoint && !digits.exponentLetter;
  bool int32Range = form.value >= -2147483648.0 && form.value <= 2147483647.0;
  form.integral =
      readNothing || (digits.anyDigit && !digits.anyPoint && !digits.exponentLetter && int32Range);
  form.currencyFits = currencyFits(digits);
  return form;
}

// ---- hexadecimal and octal form -------------------------------------------

int digitValue(std::uint8_t upper) {
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return 99;
}

// After "&": "H" for base 16, "O" for base 8, anything else is octal and is read
// again as part of the number. Digits accumulate in 32 bits. A digit that would
// carry past 32 bits is consumed and ends the number; the value then keeps the
// low 32 bits of the accumulation (as the 32-bit arithmetic would wrap) and the
// number is not in integral form.
NumberForm readBased(CharReader& reader) {
  reader.advance();
  unsigned base = 8;
  std::uint8_t selector = reader.peekUpper();
  if (selector == 'H' || selector == 'O') {
    base = selector == 'H' ? 16 : 8;
    reader.advance();
  }
  reader.openWindow();
  std::uint8_t sign = reader.peek();
  bool anySign = sign == '+' || sign == '-';
  bool negative = sign == '-';
  if (anySign) reader.advance();
  bool anyDigit = false;
  bool carried = false;
  std::uint32_t magnitude = 0;
  for (;;) {
    int digit = digitValue(reader.peekUpper());
    if (static_cast<unsigned>(digit) >= base) break;
    std::uint64_t next = std::uint64_t{magnitude} * base + static_cast<unsigned>(digit);
    magnitude = static_cast<std::uint32_t>(next);
    anyDigit = true;
    reader.advance();
    if (next > 0xFFFFFFFFu) {
      carried = true;
      break;
    }
  }
  std::uint32_t result = negative ? 0u - magnitude : magnitude;
  bool magnitudeChanged = negative ? magnitude > 0x80000000u : magnitude >= 0x80000000u;
  NumberForm form;
  form.decimal = false;
  form.integral = !(anySign && !anyDigit) && !carried && !magnitudeChanged;
  form.sixteenBitReading = form.integral && reader.peek() != '&' && (result >> 16) == 0;
  form.value = form.sixteenBitReading ? static_cast<double>(static_cast<std::int16_t>(result))
                                      : static_cast<double>(static_cast<std::int32_t>(result));
  return form;
}

// ---- suffix ----------------------------------------------------------------

// Whether the character is a suffix the number accepts; raises error 13 for
// "%", "&" or the at sign that the number does not satisfy. A hexadecimal or
// octal number takes the at sign: its 32-bit value always fits with no fraction.
bool acceptSuffix(std::uint8_t suffix, const NumberForm& form, std::source_location where) {
  bool accepted = false;
  switch (suffix) {
    case '!':
    case '#':
      return true;
    case '%':
      accepted = form.sixteenBitReading ||
                 (form.integral && form.value >= -32768.0 && form.value <= 32767.0);
      break;
    case '&':
      accepted = form.integral;
      break;
    case kAtSign:
      accepted = !form.decimal || form.currencyFits;
      break;
    default:
      return false;
  }
  if (!accepted) raiseRunTimeError(ErrorNumber::typeMismatch, where);
  return true;
}

// The first character from position on that is not a space, tab or line feed,
// upper-cased. The scan window bounds the number only, so the caller still sees
// what follows it.
std::uint8_t stopCharAt(const Text& text, std::size_t position) {
  while (position < text.size() && isLeadingBlank(static_cast<std::uint8_t>(text[position]))) {
    ++position;
  }
  return position < text.size() ? upperCase(static_cast<std::uint8_t>(text[position])) : 0;
}

}  // namespace

ParsedNumber parseNumber(const Text& text, std::size_t start, NumberTarget target,
                         std::source_location where) {
  CharReader reader(text, start);
  reader.skipWhile(isLeadingBlank);
  NumberForm form = reader.peek() == '&' ? readBased(reader) : readDecimal(reader, where);
  if (acceptSuffix(reader.peek(), form, where)) reader.advance();
  ParsedNumber parsed;
  parsed.value = target == NumberTarget::single
                     ? static_cast<double>(storeSingle(Extended(form.value), where))
                     : form.value;
  parsed.end = reader.position();
  parsed.stopChar = stopCharAt(text, parsed.end);
  return parsed;
}

double leadingValue(const Text& text, std::source_location where) {
  return parseNumber(text, 0, NumberTarget::double_, where).value;
}

}  // namespace keldrane
