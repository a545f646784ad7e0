#!/usr/bin/env bash
# The package built as scripts/package builds it (the release preset, then
# cpack), from two copies of the sources in folders of different names and
# depths, at different times, under the umasks 022 and 002 (a group-writable
# one, as many desktops set): the two packages and the two binaries must be
# the same bytes. A difference is shown with diffoscope where it is
# installed, else as the members that differ.
#
# Usage: reproducible_build.sh SOURCE_DIR CMAKE SCRATCH_DIR
set -euo pipefail
source_dir="$1"
cmake="$(command -v "$2")"
cpack="$(dirname "$cmake")/cpack"
scratch="$3"
rm -rf "$scratch"

packages=()
copies=("$scratch/one" "$scratch/a second copy/deeper")
umasks=(022 002)
for side in 0 1; do
  copy="${copies[$side]}"
  mkdir -p "$copy"
  tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
  (umask "${umasks[$side]}" && cd "$copy" && "$cmake" --preset release >/dev/null &&
     "$cmake" --build --preset release -j2 >/dev/null &&
     cd build/release && "$cpack" -G DEB >/dev/null)
  packages+=("$(ls "$copy"/build/release/keldrane_*.deb)")
done

differ=0
first="$scratch/one/build/release"
second="$scratch/a second copy/deeper/build/release"
if ! cmp "$first/src/keldrane" "$second/src/keldrane"; then
  echo "FAIL: the binaries differ" >&2
  differ=1
fi
if ! cmp "${packages[0]}" "${packages[1]}"; then
  echo "FAIL: the packages differ" >&2
  differ=1
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "${packages[0]}" "${packages[1]}" | head -100 >&2 || true
  else
    for side in 0 1; do
      mkdir -p "$scratch/x$side"
      dpkg-deb -R "${packages[$side]}" "$scratch/x$side"
    done
    diff -rq "$scratch/x0" "$scratch/x1" >&2 || true
  fi
fi
[[ $differ -eq 0 ]] && echo "$(basename "${packages[0]}"): the same bytes from both folders and umasks"
exit "$differ"
