// parseNumber against the standard library's from_chars (double and float)
// and the C library's strtod, in interleaved passes over the same texts: the
// entries the screens typically get, and the shortest texts of random Singles.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "number_passes.h"
#include "numbers/number_parse.h"
#include "typical_entries.h"

namespace {

using keldrane::NumberTarget;
using keldrane::bench::PassMethod;
using keldrane::bench::passOf;

constexpr int kInputs = 4096;

// The typical entries, each as often as the others, in a random order.
std::vector<std::string> typicalEntries() {
  std::vector<std::string> made;
  for (int i = 0; i < kInputs; ++i)
    made.emplace_back(
        keldrane::bench::kTypicalEntries[i % std::size(keldrane::bench::kTypicalEntries)]);
  std::shuffle(made.begin(), made.end(), std::mt19937(11));
  return made;
}

// The library peers do not read the "&H" form: they get the same texts without it.
std::vector<std::string> withoutBasedForms(const std::vector<std::string>& texts) {
  std::vector<std::string> kept;
  for (const std::string& text : texts) {
    if (text[0] != '&') kept.push_back(text);
  }
  return kept;
}

// The shortest texts that read back as random finite Singles of either sign.
std::vector<std::string> shortestSingleTexts() {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::uint32_t> anyFinite(0, 0x7F7FFFFF);
  std::vector<std::string> made;
  for (int i = 0; i < kInputs; ++i) {
    const auto value = std::bit_cast<float>(anyFinite(random) | (i % 3 == 0 ? 0x80000000u : 0));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    made.emplace_back(buffer, result.ptr);
  }
  return made;
}

template <NumberTarget target>
struct ParseNumber {
  static std::size_t run(const std::string& text) {
    const keldrane::ParsedNumber parsed = keldrane::parseNumber(text, 0, target);
    return std::bit_cast<std::uint64_t>(parsed.value) + parsed.end + parsed.stopChar;
  }
};

template <typename Value>
struct FromChars {
  static std::size_t run(const std::string& text) {
    Value value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<std::size_t>(value) + static_cast<std::size_t>(result.ptr - text.data());
  }
};

struct Strtod {
  static std::size_t run(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return static_cast<std::size_t>(value) + static_cast<std::size_t>(end - text.c_str());
  }
};

std::vector<PassMethod<std::string>> methodsFor(const std::vector<std::string>* peerInputs) {
  return {
      {"parseNumber_single", passOf<std::string, ParseNumber<NumberTarget::single>>},
      {"parseNumber_double", passOf<std::string, ParseNumber<NumberTarget::double_>>},
      {"from_chars_double", passOf<std::string, FromChars<double>>, peerInputs},
      {"from_chars_float", passOf<std::string, FromChars<float>>, peerInputs},
      {"strtod", passOf<std::string, Strtod>, peerInputs},
  };
}
// from_chars(double), from_chars(float) and strtod.
const std::vector<std::size_t> kPeers = {2, 3, 4};

void typicalEntryPasses(benchmark::State& state) {
  static const std::vector<std::string> inputs = typicalEntries();
  static const std::vector<std::string> peerInputs = withoutBasedForms(inputs);
  keldrane::bench::interleavedPasses(state, inputs, methodsFor(&peerInputs), kPeers);
}

void shortestSingleTextPasses(benchmark::State& state) {
  static const std::vector<std::string> inputs = shortestSingleTexts();
  keldrane::bench::interleavedPasses(state, inputs, methodsFor(nullptr), kPeers);
}

BENCHMARK(typicalEntryPasses)->Name("parse/typical_entries")->Iterations(1000);
BENCHMARK(shortestSingleTextPasses)->Name("parse/shortest_single_texts")->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
