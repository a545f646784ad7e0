// The entries the screens typically get, for the benchmarks of number reading.
#pragma once

namespace keldrane::bench {

inline const char* const kTypicalEntries[] = {
    "1000", "60", ".5", "1E2", "12.5", "0.001", "2652.661", "-40", "100C", "&HFF", "1.591596E+17"};

}  // namespace keldrane::bench
