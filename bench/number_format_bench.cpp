// formatNumber against the standard library's float conversions, the shortest
// form and the seven-digit general form, in interleaved passes over the same
// inputs: random Singles of every magnitude, and values like the screens' results.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "number_passes.h"
#include "numbers/number_format.h"

namespace {

using keldrane::Single;
using keldrane::bench::PassMethod;
using keldrane::bench::passOf;

constexpr int kInputs = 4096;

// Finite Singles of either sign, their encodings uniformly drawn.
std::vector<Single> randomSingles() {
  std::mt19937 random(20261221);
  std::uniform_int_distribution<std::uint32_t> anyFinite(0, 0x7F7FFFFF);
  std::vector<Single> made;
  for (int i = 0; i < kInputs; ++i) {
    const Single value = std::bit_cast<Single>(anyFinite(random));
    made.push_back(i % 3 == 0 ? -value : value);
  }
  return made;
}

// What the screens show: entries of a few digits, and results of a product or
// quotient of two of them, which fill all seven digits.
std::vector<Single> typicalResults() {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> digits(1, 99999);
  std::uniform_int_distribution<int> power(-6, 4);
  auto entry = [&] { return static_cast<double>(digits(random)) * std::pow(10.0, power(random)); };
  std::vector<Single> made;
  for (int i = 0; i < kInputs; ++i) {
    double value = entry();
    if (i % 2 == 1) value = i % 4 == 1 ? value * entry() : value / entry();
    made.push_back(static_cast<Single>(i % 7 == 0 ? -value : value));
  }
  return made;
}

struct FormatNumberInto {
  static std::size_t run(Single value) {
    keldrane::NumberTextBuffer buffer;
    const std::size_t length = keldrane::formatNumberInto(value, buffer);
    return length + static_cast<unsigned char>(buffer[length - 1]);
  }
};

struct FormatNumberText {
  static std::size_t run(Single value) {
    const keldrane::Text text = keldrane::formatNumber(value);
    return text.size() + static_cast<unsigned char>(text.back());
  }
};

struct ToCharsShortest {
  static std::size_t run(Single value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return static_cast<std::size_t>(result.ptr - buffer) +
           static_cast<unsigned char>(result.ptr[-1]);
  }
};

struct ToCharsGeneral7 {
  static std::size_t run(Single value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    return static_cast<std::size_t>(result.ptr - buffer) +
           static_cast<unsigned char>(result.ptr[-1]);
  }
};

const std::vector<PassMethod<Single>> kMethods = {
    {"formatNumberInto", passOf<Single, FormatNumberInto>},
    {"formatNumber", passOf<Single, FormatNumberText>},
    {"to_chars_shortest", passOf<Single, ToCharsShortest>},
    {"to_chars_general_7", passOf<Single, ToCharsGeneral7>},
};
constexpr std::size_t kShortest = 2;
constexpr std::size_t kGeneral7 = 3;

void randomSinglePasses(benchmark::State& state) {
  static const std::vector<Single> inputs = randomSingles();
  keldrane::bench::interleavedPasses(state, inputs, kMethods, {kShortest, kGeneral7});
}

void typicalResultPasses(benchmark::State& state) {
  static const std::vector<Single> inputs = typicalResults();
  keldrane::bench::interleavedPasses(state, inputs, kMethods, {kShortest, kGeneral7});
}

BENCHMARK(randomSinglePasses)->Name("format/random_singles")->Iterations(1000);
BENCHMARK(typicalResultPasses)->Name("format/typical_results")->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
