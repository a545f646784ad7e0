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

# A plain configure, here with the project's address set: it builds without
# a warning, and --help, the manual page and the package's Homepage name it.
plain="$scratch/plain"
address="https://keldrane.example/bugs"
"$cmake" -S "$source_dir" -B "$plain" "${hidden[@]}" -DKELDRANE_HOMEPAGE="$address" >/dev/null
"$cmake" --build "$plain" -j2 >"$scratch/plain.log" 2>&1 || { cat "$scratch/plain.log" >&2; exit 1; }
if grep -q 'warning:' "$scratch/plain.log"; then
  echo "FAIL: the plain build warns:" >&2
  grep -A3 'warning:' "$scratch/plain.log" >&2
  exit 1
fi
"$plain/src/keldrane" --help | tail -3 | grep -q "^Report bugs at <$address>" ||
  { echo "FAIL: --help does not name $address" >&2; exit 1; }
zcat "$plain/man/keldrane.1.gz" >"$scratch/keldrane.1"
grep -qx "\.RI < \"$address\" >\." "$scratch/keldrane.1" ||
  { echo "FAIL: the manual page does not name $address" >&2; exit 1; }
if command -v mandoc >/dev/null && [[ -n "$(mandoc -T lint -W all "$scratch/keldrane.1")" ]]; then
  echo "FAIL: the manual page with the address is not clean under mandoc" >&2
  exit 1
fi
grep -q "CPACK_DEBIAN_PACKAGE_HOMEPAGE \"$address\"" "$plain/CPackConfig.cmake" ||
  { echo "FAIL: the package's Homepage is not $address" >&2; exit 1; }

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
