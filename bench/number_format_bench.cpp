// formatNumber against the standard library's shortest-form and printf-style
// conversions of a float to seven significant digits, on the same inputs.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "numbers/number_format.h"

namespace {

using keldrane::Single;

// Finite Singles of every exponent, and values of the size the screens show.
const std::vector<Single>& inputs() {
  static const std::vector<Single> values = [] {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::uint32_t> anyFinite(0, 0x7F7FFFFF);
    std::uniform_real_distribution<float> screenSized(0.001f, 100000.0f);
    std::vector<Single> made;
    for (int i = 0; i < 4096; ++i) {
      const Single value =
          i % 2 == 0 ? std::bit_cast<Single>(anyFinite(random)) : screenSized(random);
      made.push_back(i % 3 == 0 ? -value : value);
    }
    return made;
  }();
  return values;
}

struct FormatNumberText {
  static std::size_t run(Single value, char* out) {
    const keldrane::Text text = keldrane::formatNumber(value);
    out[0] = text[0];
    return text.size();
  }
};

struct FormatNumberBuffer {
  static std::size_t run(Single value, char* out) {
    keldrane::NumberTextBuffer buffer;
    const std::size_t length = keldrane::formatNumberInto(value, buffer);
    out[0] = buffer[0];
    return length;
  }
};

struct ToChars {
  static std::size_t run(Single value, char* out) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    out[0] = buffer[0];
    return static_cast<std::size_t>(result.ptr - buffer);
  }
};

struct Snprintf {
  static std::size_t run(Single value, char* out) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    out[0] = buffer[0];
    return static_cast<std::size_t>(length);
  }
};

// Nanoseconds for one pass over all inputs.
template <typename Method>
double passNanoseconds() {
  char sink[1] = {};
  std::size_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const Single value : inputs()) total += Method::run(value, sink);
  const auto stop = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(total);
  benchmark::DoNotOptimize(sink[0]);
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

template <typename Method>
void perValue(benchmark::State& state) {
  char sink[1] = {};
  std::size_t index = 0;
  const std::vector<Single>& values = inputs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Method::run(values[index], sink));
    benchmark::DoNotOptimize(sink[0]);
    index = (index + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(perValue<FormatNumberText>)->Name("formatNumber");
BENCHMARK(perValue<FormatNumberBuffer>)->Name("formatNumberInto");
BENCHMARK(perValue<ToChars>)->Name("to_chars_general_7");
BENCHMARK(perValue<Snprintf>)->Name("snprintf_7G");

// All four interleaved pass by pass, so that the ratios compare like with like.
void ratios(benchmark::State& state) {
  double text = 0, buffer = 0, toChars = 0, printf = 0;
  for (auto _ : state) {
    text += passNanoseconds<FormatNumberText>();
    buffer += passNanoseconds<FormatNumberBuffer>();
    toChars += passNanoseconds<ToChars>();
    printf += passNanoseconds<Snprintf>();
  }
  const double perPass = static_cast<double>(inputs().size());
  const double passes = static_cast<double>(state.iterations());
  state.counters["formatNumber_ns"] = text / passes / perPass;
  state.counters["formatNumberInto_ns"] = buffer / passes / perPass;
  state.counters["to_chars_ns"] = toChars / passes / perPass;
  state.counters["snprintf_ns"] = printf / passes / perPass;
  state.counters["formatNumber_per_to_chars"] = text / toChars;
  state.counters["formatNumberInto_per_to_chars"] = buffer / toChars;
  state.counters["formatNumber_per_snprintf"] = text / printf;
}
BENCHMARK(ratios)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
