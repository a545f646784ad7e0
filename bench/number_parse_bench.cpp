// parseNumber against the C library's strtod and std::from_chars on the same
// typical entries, with the ratio of each to strtod printed after the run.
// On a busy machine run it with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true: the ratios then use the medians.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "numbers/number_parse.h"

namespace {

const std::vector<std::string> kEntries = {"41000", "0.05", "1E-06", "273.15", "12345.678"};

void parseNumberDouble(benchmark::State& state, const std::string& entry) {
  for (auto _ : state) {
    keldrane::ParsedNumber parsed =
        keldrane::parseNumber(entry, 0, keldrane::NumberTarget::double_);
    benchmark::DoNotOptimize(parsed);
  }
}

void parseNumberSingle(benchmark::State& state, const std::string& entry) {
  for (auto _ : state) {
    keldrane::ParsedNumber parsed = keldrane::parseNumber(entry, 0, keldrane::NumberTarget::single);
    benchmark::DoNotOptimize(parsed);
  }
}

void libraryStrtod(benchmark::State& state, const std::string& entry) {
  for (auto _ : state) {
    char* end = nullptr;
    double value = std::strtod(entry.c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
  }
}

void libraryFromChars(benchmark::State& state, const std::string& entry) {
  for (auto _ : state) {
    double value = 0;
    std::from_chars_result result =
        std::from_chars(entry.data(), entry.data() + entry.size(), value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(result);
  }
}

// Collects the time per iteration of every run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark; without, the one run.
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedCPUTime();
        medians_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && medians_.count(name) == 0) {
        times_[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    std::printf("\nCPU time relative to strtod (lower is faster):\n");
    std::printf("%-12s %14s %14s %14s\n", "entry", "parseNumber", "parse Single", "from_chars");
    double sums[3] = {0, 0, 0};
    int counted = 0;
    for (const std::string& entry : kEntries) {
      if (!hasRunsFor(entry)) continue;  // left out by a filter
      ++counted;
      double base = times_.at("strtod/" + entry);
      double ratios[3] = {times_.at("parseNumber/" + entry) / base,
                          times_.at("parseNumberSingle/" + entry) / base,
                          times_.at("from_chars/" + entry) / base};
      std::printf("%-12s %14.3f %14.3f %14.3f\n", entry.c_str(), ratios[0], ratios[1], ratios[2]);
      for (int i = 0; i < 3; ++i) sums[i] += ratios[i];
    }
    if (counted == 0) return;
    double n = counted;
    std::printf("%-12s %14.3f %14.3f %14.3f\n", "mean", sums[0] / n, sums[1] / n, sums[2] / n);
  }

 private:
  bool hasRunsFor(const std::string& entry) const {
    for (const char* kind : {"parseNumber/", "parseNumberSingle/", "strtod/", "from_chars/"}) {
      if (times_.count(kind + entry) == 0) return false;
    }
    return true;
  }

  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const std::string& entry : kEntries) {
    benchmark::RegisterBenchmark(("parseNumber/" + entry).c_str(), parseNumberDouble, entry);
    benchmark::RegisterBenchmark(("parseNumberSingle/" + entry).c_str(), parseNumberSingle, entry);
    benchmark::RegisterBenchmark(("strtod/" + entry).c_str(), libraryStrtod, entry);
    benchmark::RegisterBenchmark(("from_chars/" + entry).c_str(), libraryFromChars, entry);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
