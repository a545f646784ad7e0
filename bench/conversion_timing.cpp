// Times formatNumber and parseNumber in one build, for bench/run to set the
// browser build (under node) against the native one: the same inputs in both
// (drawn by splitmix64, not by a library's distribution), passes over all of
// them in turn, and each conversion's median time per call over the passes.
// Needs no benchmark library, which the browser build does not have.
//
//   conversion_timing PASSES   prints "TIMING|name|nanoseconds per call"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "figures.h"
#include "numbers/number_format.h"
#include "numbers/number_parse.h"
#include "typical_entries.h"

namespace {

constexpr int kInputs = 4096;

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Finite Singles of every magnitude, a third of them negative, as bits.
std::vector<std::uint32_t> randomSingles() {
  std::uint64_t state = 20261221;
  std::vector<std::uint32_t> made;
  for (int i = 0; i < kInputs; ++i) {
    const auto magnitude = static_cast<std::uint32_t>(splitmix(state) % 0x7F800000U);
    made.push_back(i % 3 == 0 ? magnitude | 0x80000000U : magnitude);
  }
  return made;
}

// The typical entries, each as often as the others, in a shuffled order.
std::vector<std::string> typicalEntries() {
  using keldrane::bench::kTypicalEntries;
  std::vector<std::string> made;
  for (std::size_t i = 0; i < kInputs; ++i) {
    made.emplace_back(kTypicalEntries[i % std::size(kTypicalEntries)]);
  }
  std::uint64_t state = 11;
  for (std::size_t i = made.size() - 1; i > 0; --i) {
    std::swap(made[i], made[splitmix(state) % (i + 1)]);
  }
  return made;
}

std::size_t formatPass(const std::vector<std::uint32_t>& inputs) {
  std::size_t total = 0;
  for (const std::uint32_t bits : inputs) {
    keldrane::NumberTextBuffer buffer;
    total += keldrane::formatNumberInto(keldrane::singleFromBits(bits), buffer) +
             static_cast<unsigned char>(buffer[1]);
  }
  return total;
}

std::size_t parsePass(const std::vector<std::string>& inputs) {
  std::size_t total = 0;
  for (const std::string& text : inputs) {
    const keldrane::ParsedNumber parsed =
        keldrane::parseNumber(text, 0, keldrane::NumberTarget::single);
    total += keldrane::bitsOfDouble(parsed.value) + parsed.end;
  }
  return total;
}

template <typename Input>
double nanosecondsPerCall(std::size_t (*pass)(const std::vector<Input>&),
                          const std::vector<Input>& inputs, int passes, std::size_t& sink) {
  std::vector<double> times;
  for (int i = 0; i < passes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    sink += pass(inputs);
    const auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                    static_cast<double>(inputs.size()));
  }
  return keldrane::bench::median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc == 2 ? std::atoi(argv[1]) : 0;
  if (passes <= 0) {
    std::fprintf(stderr, "usage: conversion_timing PASSES\n");
    return 2;
  }
  const std::vector<std::uint32_t> singles = randomSingles();
  const std::vector<std::string> entries = typicalEntries();
  std::size_t sink = 0;
  // The two conversions take turns, pass for pass, so that both see the
  // same warm-up and load.
  std::vector<double> format;
  std::vector<double> parse;
  for (int round = 0; round < 10; ++round) {
    format.push_back(nanosecondsPerCall(formatPass, singles, passes / 10 + 1, sink));
    parse.push_back(nanosecondsPerCall(parsePass, entries, passes / 10 + 1, sink));
  }
  std::printf("TIMING|formatNumber|%.6g\n", keldrane::bench::median(format));
  std::printf("TIMING|parseNumber|%.6g\n", keldrane::bench::median(parse));
  return sink == 0 ? 1 : 0;  // the results were used
}
