// Interleaved passes for the number conversion benchmarks. One iteration runs
// one pass of every method over the same inputs, the methods taking turns in
// a rotated order, so that each sees the caches and the machine's load as the
// others do; a loop of one call per iteration over fixed inputs would instead
// let the branch predictor learn a method's branches. A method's figure is
// its median time per call over the passes, and its ratio to a peer the
// median of the pass-by-pass ratios of the times per call.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "figures.h"

namespace keldrane::bench {

template <typename Input>
struct PassMethod {
  const char* name;
  // One pass over all inputs; returns something that depends on every result.
  std::size_t (*pass)(const std::vector<Input>& inputs);
  // The method's own inputs where it cannot take them all (a library peer
  // skips what it does not read); times are then compared per call.
  const std::vector<Input>* ownInputs = nullptr;
};

// A pass that calls Method::run on every input.
template <typename Input, typename Method>
std::size_t passOf(const std::vector<Input>& inputs) {
  std::size_t total = 0;
  for (const Input& input : inputs) total += Method::run(input);
  return total;
}

// Runs the interleaved passes as the benchmark's iterations and sets, for
// every method, "<name>_ns" (median time per call) and, for every method but
// the peers, "<name>_per_<peer>" (median of the pass-by-pass ratios).
template <typename Input>
void interleavedPasses(benchmark::State& state, const std::vector<Input>& inputs,
                       const std::vector<PassMethod<Input>>& methods,
                       const std::vector<std::size_t>& peers) {
  const std::size_t count = methods.size();
  auto inputsOf = [&](const PassMethod<Input>& method) -> const std::vector<Input>& {
    return method.ownInputs != nullptr ? *method.ownInputs : inputs;
  };
  auto calls = [&](std::size_t m) { return static_cast<double>(inputsOf(methods[m]).size()); };
  std::vector<std::vector<double>> times(count);
  std::size_t rotation = 0;
  for (auto _ : state) {
    for (std::size_t step = 0; step < count; ++step) {
      const std::size_t m = (rotation + step) % count;
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(methods[m].pass(inputsOf(methods[m])));
      const auto stop = std::chrono::steady_clock::now();
      times[m].push_back(std::chrono::duration<double, std::nano>(stop - start).count());
    }
    rotation = (rotation + 1) % count;
  }
  for (std::size_t m = 0; m < count; ++m) {
    state.counters[std::string(methods[m].name) + "_ns"] = median(times[m]) / calls(m);
  }
  for (const std::size_t peer : peers) {
    for (std::size_t m = 0; m < count; ++m) {
      if (m == peer) continue;
      std::vector<double> ratios;
      for (std::size_t pass = 0; pass < times[m].size(); ++pass) {
        ratios.push_back((times[m][pass] / calls(m)) / (times[peer][pass] / calls(peer)));
      }
      state.counters[std::string(methods[m].name) + "_per_" + methods[peer].name] = median(ratios);
    }
  }
}

}  // namespace keldrane::bench
