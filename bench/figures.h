// What the benchmark programs that bench/run tabulates have in common: the
// median of samples and the one-line form of a figure.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace keldrane::bench {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// "FIGURE|name|value|unit|peer|peer value|target", flushed at once so that a
// later failure loses nothing measured before it.
inline void printFigure(const std::string& name, double value, const char* unit,
                        const std::string& peer, double peerValue, const std::string& target) {
  std::printf("FIGURE|%s|%.6g|%s|%s|%.6g|%s\n", name.c_str(), value, unit, peer.c_str(), peerValue,
              target.c_str());
  std::fflush(stdout);
}

}  // namespace keldrane::bench
