#!/usr/bin/env bash
# A user's build on a machine without the test packages: with every test
# library hidden from the finders, turning the tests on stops the configure
# with the package to install, a plain configure succeeds, and the release
# preset builds the program, which then packages into a .deb that
# check_package.sh accepts.
#
# Usage: standalone_build.sh SOURCE_DIR CMAKE SCRATCH_DIR VERSION
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$1"
cmake="$(command -v "$2")"
scratch="$3"
version="$4"
rm -rf "$scratch"
mkdir -p "$scratch/empty"

# No GoogleTest, Google Benchmark, libvterm or MPFR: the package finders are
# off, pkg-config looks in an empty directory, libraries are searched nowhere.
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
        "-DCMAKE_IGNORE_PATH=/usr/lib/x86_64-linux-gnu;/usr/lib/aarch64-linux-gnu;/usr/lib;/usr/local/lib")
export PKG_CONFIG_LIBDIR="$scratch/empty"
export PKG_CONFIG_PATH=""

cd "$source_dir"
if "$cmake" --preset release -B "$scratch/with-tests" -DKELDRANE_BUILD_TESTS=ON "${hidden[@]}" \
    >"$scratch/with-tests.log" 2>&1; then
  echo "FAIL: the tests configured without their packages" >&2
  exit 1
fi
grep -q 'install the Debian package libgtest-dev' "$scratch/with-tests.log" || {
  echo "FAIL: the configure did not name the missing package:" >&2
  cat "$scratch/with-tests.log" >&2
  exit 1
}

"$cmake" -S "$source_dir" -B "$scratch/plain" "${hidden[@]}" >/dev/null

build="$scratch/build"
"$cmake" --preset release -B "$build" "${hidden[@]}" >/dev/null
"$cmake" --build "$build" -j2 --target keldrane
"$cmake" --build "$build" -j2
[[ "$("$build/src/keldrane" --version | head -1)" == "keldrane $version" ]]

# The README's uninstall line removes every installed file, under a prefix
# with a blank in its name too.
prefix="$scratch/a prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
uninstall="$(grep -o "xargs [^\`]*install_manifest.txt" "$source_dir/README.md")"
(cd "$scratch" && eval "${uninstall//build\/release/build}")
left="$(find "$prefix" -type f)"
[[ -z "$left" ]] || { echo "FAIL: '$uninstall' left $left" >&2; exit 1; }

# Directories of the package are 0755 even under a strict umask.
(umask 077 && cd "$build" && "$(dirname "$cmake")/cpack" -G DEB >/dev/null)
bash "$here/check_package.sh" "$build"/keldrane_"$version"_*.deb "$version"
