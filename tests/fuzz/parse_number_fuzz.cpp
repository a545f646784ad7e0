// parseNumber on any text from any start, for both targets: only its two
// run-time errors, an end inside the text, the stop character of the text after
// the end, and for decimal texts the value, end and stop character of the exact
// model.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "../checkers/parse_model.h"
#include "fuzz_support.h"
#include "numbers/number_parse.h"
#include "runtime/run_time_error.h"

namespace keldrane::fuzz {
namespace {

using checkers::Outcome;

bool isLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::uint8_t upperCased(char c) {
  auto code = static_cast<std::uint8_t>(c);
  return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 32) : code;
}

// The first character at or after index that is not a space, tab or line feed, upper-cased.
std::uint8_t stopCharFrom(const std::string& text, std::size_t index) {
  while (index < text.size() && isLeadingBlank(text[index])) ++index;
  return index < text.size() ? upperCased(text[index]) : 0;
}

std::optional<ParsedNumber> parse(const std::string& text, std::size_t start, NumberTarget target) {
  try {
    return parseNumber(text, start, target);
  } catch (const RunTimeError& error) {
    require(error.number() == ErrorNumber::overflow || error.number() == ErrorNumber::typeMismatch,
            "parseNumber raises only Overflow and Type mismatch");
    return std::nullopt;
  }
}

// The texts the model reads: the decimal form, without the suffixes that
// depend on the integral form ("%", "&", the at sign).
bool modelReads(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && isLeadingBlank(text[first])) ++first;
  if (first < text.size() && text[first] == '&') return false;
  const std::size_t end = checkers::scanModel(text).end;
  return end >= text.size() || (text[end] != '%' && text[end] != '&' && text[end] != '@');
}

Outcome outcomeOf(const std::optional<ParsedNumber>& parsed, std::size_t start,
                  NumberTarget target) {
  if (!parsed) return {true, 0, 0, 0};
  const std::uint64_t bits = target == NumberTarget::double_
                                 ? std::bit_cast<std::uint64_t>(parsed->value)
                                 : std::bit_cast<std::uint32_t>(parsed->asSingle());
  return {false, bits, parsed->end - start, parsed->stopChar};
}

void checkTarget(const std::string& text, std::size_t start, NumberTarget target) {
  const std::optional<ParsedNumber> parsed = parse(text, start, target);
  if (parsed) {
    require(parsed->end >= start && parsed->end <= text.size(), "the end lies inside the text");
    require(parsed->stopChar == stopCharFrom(text, parsed->end),
            "the stop character is the first non-blank after the end");
    if (target == NumberTarget::single) {
      require(static_cast<double>(parsed->asSingle()) == parsed->value ||
                  parsed->value != parsed->value,
              "the Single target's value is exactly a Single");
    }
  }
  const std::string rest = text.substr(start);
  if (!modelReads(rest)) return;
  const Outcome expected = checkers::model(rest, target);
  require(outcomeOf(parsed, start, target) == expected,
          "value, end and stop character agree with the exact model");
}

}  // namespace
}  // namespace keldrane::fuzz

// The first byte chooses the start position; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace keldrane;
  fuzz::InputReader input(data, size);
  const std::uint8_t startByte = input.byte();
  const std::string text = input.rest();
  const std::size_t start = startByte % (text.size() + 1);
  fuzz::checkTarget(text, start, NumberTarget::single);
  fuzz::checkTarget(text, start, NumberTarget::double_);

  // leadingValue is parseNumber from the first character with the double target.
  std::optional<double> leading;
  try {
    leading = leadingValue(text);
  } catch (const RunTimeError&) {
  }
  const std::optional<ParsedNumber> whole = fuzz::parse(text, 0, NumberTarget::double_);
  fuzz::require(leading.has_value() == whole.has_value() &&
                    (!leading || std::bit_cast<std::uint64_t>(*leading) ==
                                     std::bit_cast<std::uint64_t>(whole->value)),
                "leadingValue reads like parseNumber with the double target");
  return 0;
}
