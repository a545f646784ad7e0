#!/usr/bin/env bash
# Another project builds keldrane's libraries into its own, once with
# add_subdirectory and once with FetchContent from a local git repository of
# the same sources: the configure needs nothing of the other project's top
# folder, C++20 comes with the libraries, the consumer's program prints
# formatted numbers, and keldrane adds no install rule or package settings of
# its own to the consumer's. Linking keldrane::numbers puts its own headers and
# those of what it builds on (runtime/) on the include path, and no host's:
# a file that includes a header of the POSIX platform or of the terminal host
# does not compile.
#
# Usage: consumer_build.sh SOURCE_DIR CMAKE SCRATCH_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$1"
cmake="$(command -v "$2")"
scratch="$3"
rm -rf "$scratch"
mkdir -p "$scratch"

# The sources as committed would miss a change not yet committed: the git
# repository is made from the tree as it is.
repository="$scratch/keldrane.git"
mkdir "$repository"
tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$repository" -xf -
git -C "$repository" init -q
git -C "$repository" add -A
git -C "$repository" -c user.name=test -c user.email=test@localhost commit -qm sources
tag="$(git -C "$repository" rev-parse HEAD)"

# A header of the number display, which the consumer may include, and one of
# the POSIX platform and one of the terminal host, which it must not be able to.
first_header() { (cd "$source_dir/src" && find "$1" -name '*.h' | sort | head -1); }
own_header="$(first_header numbers)"
host_headers=("$(first_header posix)" "$(first_header terminal)")
if [[ -z "$own_header" || -z "${host_headers[0]}" || -z "${host_headers[1]}" ]]; then
  echo "FAIL: no header in src/numbers, src/posix or src/terminal to probe with" >&2
  exit 1
fi

expected='[ .5]
[ 2652.661]
[ 1.591596E+17]
[-40]'
failures=0
for way in add_subdirectory FetchContent; do
  build="$scratch/$way"
  if [[ "$way" == FetchContent ]]; then
    settings=(-DKELDRANE_FETCH="file://$repository" -DKELDRANE_FETCH_TAG="$tag")
  else
    settings=(-DKELDRANE_SOURCE="$repository")
  fi
  if ! "$cmake" -S "$here/consumer" -B "$build" -DCMAKE_BUILD_TYPE=Release "${settings[@]}" \
      "-DPROBE_HEADERS=$own_header;${host_headers[0]};${host_headers[1]}" \
      >"$build.log" 2>&1 ||
     ! "$cmake" --build "$build" -j2 --target consumer >>"$build.log" 2>&1; then
    echo "FAIL: $way: the consumer does not build:" >&2
    tail -30 "$build.log" >&2
    failures=$((failures + 1))
    continue
  fi
  output="$("$build/consumer")"
  [[ "$output" == "$expected" ]] || { echo "FAIL: $way: printed $output" >&2; failures=$((failures + 1)); }
  grep -q 'CPACK_PACKAGE_NAME "consumer"' "$build/CPackConfig.cmake" ||
    { echo "FAIL: $way: the consumer's package settings were replaced" >&2; failures=$((failures + 1)); }
  "$cmake" --build "$build" --target probe_1 >"$build.probe.log" 2>&1 ||
    { echo "FAIL: $way: cannot include $own_header:" >&2; tail -5 "$build.probe.log" >&2
      failures=$((failures + 1)); }
  for probe in 2 3; do
    header="${host_headers[probe - 2]}"
    if "$cmake" --build "$build" --target "probe_$probe" >"$build.probe.log" 2>&1; then
      echo "FAIL: $way: the consumer can include $header, a header of a host or its platform" >&2
      failures=$((failures + 1))
    elif ! grep -q "$header: No such file" "$build.probe.log"; then
      echo "FAIL: $way: the probe of $header failed otherwise:" >&2
      tail -5 "$build.probe.log" >&2
      failures=$((failures + 1))
    fi
  done
  "$cmake" --install "$build" --prefix "$scratch/$way-prefix" >/dev/null
  installed="$(cd "$scratch/$way-prefix" && find . -type f | sort)"
  [[ "$installed" == "./bin/consumer" ]] ||
    { echo "FAIL: $way: installs $installed" >&2; failures=$((failures + 1)); }
done
[[ $failures -eq 0 ]] && echo "add_subdirectory and FetchContent: ok, no host header reachable"
exit "$failures"
