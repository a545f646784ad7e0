#!/usr/bin/env bash
# The release build with Debian's hardening flags, the same without them,
# and the release built by clang 14 (through the stand-ins its standard
# library needs): each builds without a warning and writes the same bytes as
# the program under test for every scripted run below, the run-time error
# reports and their addresses included.
#
# Usage: same_output.sh SOURCE_DIR CMAKE SCRATCH_DIR PROGRAM
set -euo pipefail
source_dir="$1"
cmake="$(command -v "$2")"
scratch="$3"
program="$4"
rm -rf "$scratch"
mkdir -p "$scratch"

# Keys of a run, as printf reads them: every calculation, refused and
# repeated entries, hexadecimal and octal entries, and the run-time errors.
runs=(
  'energy|41000\r1\r 0'
  'energy_small|4300\r0.1\r 0'
  'energy_refused|412abc\r1000\r1\r 0'
  'plate_area|51\r10\r4\r 0'
  'temperature|7212F\r 0'
  'temperature_kelvin|7100c\r300K\r 0'
  'reactance|81\r60\r 0'
  'reactance_exponent|81E-06\r1E-06\r 0'
  'capacitance|91\r1\r1000\r 0'
  'hexadecimal|4&HFF\r&O17\r 0'
  'overflow|41E+20\r1\r'
  'type_mismatch|71.5%C\r'
  'end_in_prompt|4100'
)

# No terminal at all: both streams redirected, in a session of its own.
run_all() {  # PROGRAM OUTPUT_DIR
  mkdir -p "$2"
  for run in "${runs[@]}"; do
    printf %b "${run#*|}" | setsid "$1" >"$2/${run%%|*}.out" 2>&1 || true
  done
}
run_all "$program" "$scratch/expected"

failures=0
build_variant() {  # NAME PRESET SETTINGS...
  local name="$1" preset="$2"
  local build="$scratch/$name"
  shift 2
  if ! (cd "$source_dir" && "$cmake" --preset "$preset" -B "$build" "$@" >"$build.log" 2>&1 &&
        "$cmake" --build "$build" -j2 --target keldrane >>"$build.log" 2>&1); then
    echo "FAIL: $name does not build:" >&2
    tail -30 "$build.log" >&2
    failures=$((failures + 1))
    return
  fi
  if grep -q 'warning:' "$build.log"; then
    echo "FAIL: $name builds with warnings:" >&2
    grep -A3 'warning:' "$build.log" >&2
    failures=$((failures + 1))
  fi
  run_all "$build/src/keldrane" "$scratch/$name-output"
  if ! diff -r "$scratch/expected" "$scratch/$name-output" >&2; then
    echo "FAIL: $name writes other bytes" >&2
    failures=$((failures + 1))
  fi
}
build_variant hardened release -DKELDRANE_HARDENING=ON
build_variant unhardened release -DKELDRANE_HARDENING=OFF
if command -v clang++-14 >/dev/null; then
  build_variant clang clang
else
  echo "clang++-14 is not installed (Debian package clang-14): the clang build is skipped"
fi
grep -q 'at address [0-9A-F]\{4\}:[0-9A-F]\{4\}' "$scratch/expected/overflow.out" ||
  { echo "FAIL: no run-time error report in the overflow run" >&2; failures=$((failures + 1)); }
[[ $failures -eq 0 ]] && echo "${#runs[@]} runs: the same bytes from every build"
exit "$failures"
