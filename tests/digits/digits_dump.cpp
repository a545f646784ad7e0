// Writes what number display and number reading give, in a form that two
// builds can compare line by line: the native build, whose display is proven
// exact on every Single, and the browser build under node.
//
//   digits_dump format FIRST LAST [--texts]    Singles FIRST..LAST (hexadecimal bits)
//   digits_dump format-sample STRIDE OFFSET [--texts]   every STRIDE-th Single from OFFSET
//   digits_dump parse COUNT SEED [--texts]      COUNT generated texts from SEED
//
// Each block of inputs gives one line with a digest of its results; --texts
// writes every input with its result instead, to find where two builds differ.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/number_format.h"
#include "numbers/number_parse.h"
#include "runtime/run_time_error.h"

namespace {

using keldrane::NumberTextBuffer;

constexpr std::uint64_t kFormatBlock = 1 << 16;
constexpr std::uint64_t kParseBlock = 10000;

// FNV-1a, 64 bits: the digest of a block's results.
class Digest {
 public:
  void add(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      state_ = (state_ ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ULL;
    }
  }
  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325ULL;
};

// Results go out either as digests of blocks or one line per input.
class Results {
 public:
  Results(const char* kind, std::uint64_t blockSize, bool texts)
      : kind_(kind), blockSize_(blockSize), texts_(texts) {}
  ~Results() { endBlock(); }

  void add(const char* input, const char* result) {
    if (texts_) {
      std::printf("%s\t%s\n", input, result);
      return;
    }
    if (count_ == 0) firstInput_ = input;
    digest_.add(input, std::strlen(input));
    digest_.add("\t", 1);
    digest_.add(result, std::strlen(result));
    digest_.add("\n", 1);
    if (++count_ == blockSize_) endBlock();
  }

 private:
  void endBlock() {
    if (texts_ || count_ == 0) return;
    std::printf("%s %llu %016llx %s\n", kind_, static_cast<unsigned long long>(count_),
                static_cast<unsigned long long>(digest_.value()), firstInput_.c_str());
    count_ = 0;
    digest_ = Digest();
  }

  const char* kind_;
  std::uint64_t blockSize_;
  bool texts_;
  std::uint64_t count_ = 0;
  std::string firstInput_;
  Digest digest_;
};

// The display text of the Single with these bits. The value is made here and
// handed straight to the display, in a function without destructors, so that
// in the browser build no float passes through a JavaScript trampoline.
std::size_t displayText(std::uint32_t bits, NumberTextBuffer& buffer) {
  return keldrane::formatNumberInto(keldrane::singleFromBits(bits), buffer);
}

void addDisplayed(Results& results, std::uint32_t bits) {
  NumberTextBuffer buffer{};
  const std::size_t length = displayText(bits, buffer);
  char input[9];
  std::snprintf(input, sizeof input, "%08X", bits);
  results.add(input, std::string(buffer.data(), length).c_str());
}

void formatRange(std::uint32_t first, std::uint32_t last, bool texts) {
  Results results("format", kFormatBlock, texts);
  for (std::uint64_t bits = first; bits <= last; ++bits) {
    addDisplayed(results, static_cast<std::uint32_t>(bits));
  }
}

void formatSample(std::uint64_t stride, std::uint64_t offset, bool texts) {
  Results results("format-sample", kFormatBlock, texts);
  for (std::uint64_t bits = offset; bits <= 0xFFFFFFFFULL; bits += stride) {
    addDisplayed(results, static_cast<std::uint32_t>(bits));
  }
}

// splitmix64: the same texts from the same seed in every build.
class TextSource {
 public:
  explicit TextSource(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  char oneOf(const char* choices) { return choices[below(std::strlen(choices))]; }
  bool chance(std::size_t inEight) { return below(8) < inEight; }

  void digits(std::string& text, std::size_t most, const char* alphabet = "0123456789") {
    // Mostly short runs, sometimes long ones past every precision.
    const std::size_t count = chance(1) ? below(40) : below(most + 1);
    for (std::size_t i = 0; i < count; ++i) text += oneOf(alphabet);
  }

  // A typed entry: mostly the shapes of numbers, with their edges (signs,
  // points, exponents of either letter, suffixes, based integers, blanks and
  // separators), and now and then any printable characters.
  std::string text() {
    std::string text;
    if (chance(1)) {
      const std::size_t length = below(16);
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + below(95));
      return text;
    }
    // Each draw its own statement: the order of evaluation of arguments is
    // the compiler's, and the texts must not depend on it.
    if (chance(2)) {
      const std::size_t blanks = below(3);
      text.append(blanks, chance(6) ? ' ' : '\t');
    }
    if (chance(3)) text += oneOf("+-");
    if (chance(1)) {
      text += '&';
      const char base = oneOf("HhOo");
      if (!chance(1)) text += base;
      digits(text, 8, base == 'H' || base == 'h' ? "0123456789ABCDEFabcdef" : "01234567");
    } else {
      digits(text, 12);
      if (chance(4)) {
        text += '.';
        digits(text, 10);
      }
      if (chance(3)) {
        text += oneOf("EeDd");
        if (chance(5)) text += oneOf("+-");
        digits(text, 4);
      }
    }
    if (chance(2)) text += oneOf("!#%&");
    if (chance(2)) text.append(below(3), ' ');
    if (chance(2)) text += oneOf(",:;x.E+-9");
    return text;
  }

 private:
  std::uint64_t state_;
};

// One target's reading: the value's bits, where the reading ended and the
// character it stopped at; or the run-time error and its place.
std::string readingOf(const std::string& text, keldrane::NumberTarget target) {
  char result[64];
  try {
    const keldrane::ParsedNumber parsed = keldrane::parseNumber(text, 0, target);
    std::snprintf(result, sizeof result, "%016llX %zu %u",
                  static_cast<unsigned long long>(keldrane::bitsOfDouble(parsed.value)), parsed.end,
                  static_cast<unsigned>(parsed.stopChar));
  } catch (const keldrane::RunTimeError& error) {
    std::snprintf(result, sizeof result, "error %d %s", error.number(),
                  keldrane::formatPlace(error.place()).c_str());
  }
  return result;
}

void parseTexts(std::uint64_t count, std::uint64_t seed, bool texts) {
  Results results("parse", kParseBlock, texts);
  TextSource source(seed);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string text = source.text();
    const std::string result = readingOf(text, keldrane::NumberTarget::single) + " | " +
                               readingOf(text, keldrane::NumberTarget::double_);
    // Quoted, so that blanks at the ends stay visible in a difference.
    results.add(("\"" + text + "\"").c_str(), result.c_str());
  }
}

bool readNumber(const char* text, int base, std::uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, base);
  return end != text && *end == '\0';
}

int usage() {
  std::fprintf(stderr,
               "usage: digits_dump format FIRST LAST [--texts]\n"
               "       digits_dump format-sample STRIDE OFFSET [--texts]\n"
               "       digits_dump parse COUNT SEED [--texts]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return usage();
  const bool texts = argc == 5;
  if (texts && std::strcmp(argv[4], "--texts") != 0) return usage();
  const std::string mode = argv[1];
  const int base = mode == "format" ? 16 : 10;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (!readNumber(argv[2], base, a) || !readNumber(argv[3], base, b)) return usage();
  if (mode == "format" && a <= b && b <= 0xFFFFFFFFULL) {
    formatRange(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), texts);
  } else if (mode == "format-sample" && a > 0 && b <= 0xFFFFFFFFULL) {
    formatSample(a, b, texts);
  } else if (mode == "parse") {
    parseTexts(a, b, texts);
  } else {
    return usage();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
