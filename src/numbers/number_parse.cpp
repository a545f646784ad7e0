#include "numbers/number_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "numbers/decimal_digits.h"
#include "numbers/decimal_value.h"
#include "runtime/arithmetic.h"
#include "runtime/extended_format.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

// At most this many characters, from the first one of the number (after the
// "&" prefix in the hexadecimal and octal form), take part in it.
constexpr std::size_t kScanWindow = 255;

constexpr int kExponentLimit = 32767;
constexpr std::uint8_t kAtSign = 64;

constexpr std::uint8_t upperCase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}

constexpr bool isDecimalBlank(std::uint8_t c) {
  return isBlank(c) || c == '\r';
}

// A cursor over the text that reads code 0 past the end of the text and past
// the end of the scan window, so that both end a number the same way.
class CharReader {
 public:
  CharReader(const Text& text, std::size_t position)
      : data_(text.data()), size_(text.size()), position_(position), limit_(text.size()) {}

  std::size_t position() const { return position_; }
  std::uint8_t peek() const {
    return position_ < limit_ ? static_cast<std::uint8_t>(data_[position_]) : 0;
  }
  std::uint8_t peekUpper() const { return upperCase(peek()); }
  void advance() { ++position_; }
  void moveTo(std::size_t position) { position_ = position; }
  void openWindow() { limit_ = std::min(size_, position_ + kScanWindow); }
  void skipWhile(bool (*isBlank)(std::uint8_t)) {
    while (position_ < limit_ && isBlank(peek())) ++position_;
  }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t position_;
  std::size_t limit_;
};

// ---- decimal form ---------------------------------------------------------

// What the suffix step needs to know about the number just read. The decimal
// checks are made from the digits only when a suffix asks for them.
struct NumberForm {
  double value = 0.0;
  bool decimal = true;
  DecimalDigits digits;            // decimal form
  bool basedIntegral = false;      // hexadecimal and octal form
  bool sixteenBitReading = false;  // narrowed to 16 bits
};

// Saturates at 32767: once past 3276 no further digit can keep it in 16 bits.
int accumulateExponent(int exponent, unsigned digit) {
  if (exponent > kExponentLimit / 10) return kExponentLimit;
  return std::min(exponent * 10 + static_cast<int>(digit), kExponentLimit);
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
    digits.exponent = accumulateExponent(digits.exponent, reader.peek() - '0');
    reader.advance();
    reader.skipWhile(isDecimalBlank);
  }
}

// Digits with at most one point; blanks are passed over as part of the loop.
// Returns false when a second point after digits ended the number, which then
// takes no exponent part. The counters live in locals so that they stay in
// registers.
bool scanMantissa(CharReader& reader, DecimalDigits& digits) {
  std::uint64_t kept = 0;
  int digitsKept = 0;
  int digitCount = 0;
  int leadingZeros = 0;
  int pointAt = -1;  // digits before the point, once there is one
  bool dropped = false;
  bool exponentMayFollow = true;
  for (;; reader.advance()) {
    std::uint8_t c = reader.peek();
    unsigned digit = static_cast<unsigned>(c) - '0';
    if (digit < 10) {
      ++digitCount;
      if (kept == 0 && digit == 0) {
        ++leadingZeros;
      } else if (digitsKept < kMantissaDigits) {
        kept = kept * 10 + digit;
        ++digitsKept;
      } else {
        dropped = true;
      }
    } else if (isDecimalBlank(c)) {
      continue;
    } else if (c != '.') {
      break;
    } else if (pointAt < 0) {
      pointAt = digitCount;
    } else if (digitCount > 0) {
      exponentMayFollow = false;  // the second point stays unread
      break;
    } else {
      // A second point before any digit is used up and closes the mantissa.
      reader.advance();
      reader.skipWhile(isDecimalBlank);
      break;
    }
  }
  digits.kept = kept;
  digits.digitsKept = digitsKept;
  digits.digitCount = digitCount;
  digits.leadingZeros = leadingZeros;
  digits.anyPoint = pointAt >= 0;
  digits.integerDigits = pointAt >= 0 ? pointAt : digitCount;
  digits.digitsDropped = dropped;
  return exponentMayFollow;
}

// Sign, mantissa with one point and exponent part, blanks skipped throughout;
// the reader ends on the first non-blank after the number.
void scanDecimal(CharReader& reader, DecimalDigits& digits) {
  // The other blanks are gone already; a carriage return may still stand here.
  if (reader.peek() == '\r') reader.skipWhile(isDecimalBlank);
  std::uint8_t sign = reader.peek();
  if (sign == '+' || sign == '-') {
    digits.anySign = true;
    digits.negative = sign == '-';
    reader.advance();
    reader.skipWhile(isDecimalBlank);
  }
  if (scanMantissa(reader, digits)) scanExponent(reader, digits);
}

// The texts nearly every entry is: an optional sign, digits with at most one
// point and at most 19 significant digits, an optional exponent part, and no
// blank or second point anywhere up to the character after the number. From
// p, where a code 0 ends the text, reads such a text into digits and returns
// where the number ends; returns nullptr for any other text, which the
// general scan then reads from its start. On what it accepts both read the
// same parts, since the general scan differs only at blanks, at a second
// point and beyond 19 significant digits, and here all three are turned away.
const char* scanPlainDecimal(const char* p, DecimalDigits& digits) {
  if (*p == '+' || *p == '-') {
    digits.anySign = true;
    digits.negative = *p == '-';
    ++p;
  }
  const char* const integerStart = p;
  while (*p == '0') ++p;
  digits.leadingZeros = static_cast<int>(p - integerStart);
  std::uint64_t kept = 0;
  const char* significantStart = p;
  for (unsigned digit; (digit = static_cast<std::uint8_t>(*p) - 0u - '0') < 10; ++p) {
    kept = kept * 10 + digit;
  }
  int significant = static_cast<int>(p - significantStart);
  digits.integerDigits = static_cast<int>(p - integerStart);
  int fractionDigits = 0;
  if (*p == '.') {
    digits.anyPoint = true;
    const char* const fractionStart = ++p;
    if (kept == 0) {
      while (*p == '0') ++p;
      digits.leadingZeros += static_cast<int>(p - fractionStart);
    }
    significantStart = p;
    for (unsigned digit; (digit = static_cast<std::uint8_t>(*p) - 0u - '0') < 10; ++p) {
      kept = kept * 10 + digit;
    }
    significant += static_cast<int>(p - significantStart);
    fractionDigits = static_cast<int>(p - fractionStart);
  }
  if (significant > kMantissaDigits || *p == '.' || isDecimalBlank(static_cast<std::uint8_t>(*p))) {
    return nullptr;
  }
  digits.kept = kept;
  digits.digitsKept = significant;
  digits.digitCount = digits.integerDigits + fractionDigits;
  const std::uint8_t letter = upperCase(static_cast<std::uint8_t>(*p));
  if (letter != 'E' && letter != 'D') return p;
  digits.exponentLetter = true;
  ++p;
  if (*p == '+' || *p == '-') {
    digits.exponentNegative = *p == '-';
    ++p;
  }
  for (unsigned digit; (digit = static_cast<std::uint8_t>(*p) - 0u - '0') < 10; ++p) {
    digits.exponent = accumulateExponent(digits.exponent, digit);
  }
  // A blank after the letter or the sign, inside or after the digits.
  return isDecimalBlank(static_cast<std::uint8_t>(*p)) ? nullptr : p;
}

// The at sign asks for a value with at most four decimals whose ten-thousandths
// fit a signed 64-bit integer. That is checked on the digits as written, so
// that the binary rounding of the double cannot turn a fitting value away.
bool currencyFits(const DecimalDigits& digits) {
  if (digits.fractionDigits() > 4 || digits.exponentLetter) return false;
  if (!digits.nonZero()) return true;
  if (digits.digitsDropped) return false;                   // 20 or more significant digits
  int scale = digits.pointPlace() - digits.digitsKept + 4;  // >= 0 with at most four decimals
  if (scale > kMantissaDigits) return false;
  U128 scaled = U128{digits.kept} * kPowersOfTen[static_cast<std::size_t>(scale)];
  U128 limit = digits.negative ? U128{1} << 63 : (U128{1} << 63) - 1;
  return scaled <= limit;
}

// At least one mantissa digit, no point, no exponent letter and a 32-bit value;
// or nothing read at all.
bool isIntegral(const NumberForm& form) {
  if (!form.decimal) return form.basedIntegral;
  const DecimalDigits& digits = form.digits;
  bool readNothing =
      !digits.anySign && !digits.anyDigit() && !digits.anyPoint && !digits.exponentLetter;
  bool int32Range = form.value >= -2147483648.0 && form.value <= 2147483647.0;
  return readNothing ||
         (digits.anyDigit() && !digits.anyPoint && !digits.exponentLetter && int32Range);
}

void readDecimal(const Text& text, CharReader& reader, NumberTarget target, NumberForm& form,
                 std::source_location where) {
  // Where the window holds the rest of the text, the text's own terminating
  // code 0 ends the number as the end of the text does.
  const std::size_t from = reader.position();
  const char* end = nullptr;
  if (text.size() - from <= kScanWindow) end = scanPlainDecimal(text.data() + from, form.digits);
  if (end != nullptr) {
    reader.moveTo(static_cast<std::size_t>(end - text.data()));
  } else {
    form.digits = DecimalDigits{};  // what the plain scan may have filled in
    reader.openWindow();
    scanDecimal(reader, form.digits);
  }
  form.value = decimalValue(form.digits, target, where);
}

// ---- hexadecimal and octal form -------------------------------------------

// The value of each character as a digit of base 16 (either case), or 99.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned upper = upperCase(static_cast<std::uint8_t>(c));
    values[c] = static_cast<std::uint8_t>(c >= '0' && c <= '9'           ? c - '0'
                                          : upper >= 'A' && upper <= 'F' ? upper - 'A' + 10
                                                                         : 99);
  }
  return values;
}();

// After "&": "H" for base 16, "O" for base 8, anything else is octal and is read
// again as part of the number. Digits accumulate in 32 bits. A digit that would
// carry past 32 bits is consumed and ends the number; the value then keeps the
// low 32 bits of the accumulation (as the 32-bit arithmetic would wrap) and the
// number is not in integral form.
void readBased(CharReader& reader, NumberForm& form) {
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
    const unsigned digit = kDigitValues[reader.peek()];
    if (digit >= base) break;
    std::uint64_t next = std::uint64_t{magnitude} * base + digit;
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
  form.decimal = false;
  form.basedIntegral = !(anySign && !anyDigit) && !carried && !magnitudeChanged;
  form.sixteenBitReading = form.basedIntegral && reader.peek() != '&' && (result >> 16) == 0;
  form.value = form.sixteenBitReading ? static_cast<double>(static_cast<std::int16_t>(result))
                                      : static_cast<double>(static_cast<std::int32_t>(result));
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
                 (isIntegral(form) && form.value >= -32768.0 && form.value <= 32767.0);
      break;
    case '&':
      accepted = isIntegral(form);
      break;
    case kAtSign:
      accepted = !form.decimal || currencyFits(form.digits);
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
  while (position < text.size() && isBlank(static_cast<std::uint8_t>(text[position]))) {
    ++position;
  }
  return position < text.size() ? upperCase(static_cast<std::uint8_t>(text[position])) : 0;
}

}  // namespace

ParsedNumber parseNumber(const Text& text, std::size_t start, NumberTarget target,
                         std::source_location where) {
  CharReader reader(text, start);
  reader.skipWhile(isBlank);
  NumberForm form;
  if (reader.peek() == '&') {
    readBased(reader, form);
  } else {
    readDecimal(text, reader, target, form, where);
  }
  if (acceptSuffix(reader.peek(), form, where)) reader.advance();
  ParsedNumber parsed;
  parsed.value = target == NumberTarget::single
                     ? static_cast<double>(storeSingle(form.value, where))
                     : form.value;
  parsed.end = reader.position();
  parsed.stopChar = stopCharAt(text, parsed.end);
  return parsed;
}

double leadingValue(const Text& text, std::source_location where) {
  return parseNumber(text, 0, NumberTarget::double_, where).value;
}

}  // namespace keldrane
