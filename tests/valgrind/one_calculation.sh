#!/bin/sh
# One whole calculation under valgrind's memcheck: the menu, the energy screen
# with two entries, its result, the key back to the menu and the end. Both
# standard streams are redirected and there is no controlling terminal, so
# every key comes from the byte stream. Fails on any invalid access or leak.
#
# Usage: one_calculation.sh <keldrane binary> <sanitized: ON or OFF>
# Exit status 77 (a skip to ctest) when valgrind cannot run the binary.
binary=$1
sanitized=$2

if [ "$sanitized" = ON ]; then
  echo "skipped: this build is instrumented by a sanitizer, which valgrind cannot run"
  exit 77
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "skipped: valgrind is not installed (Debian package valgrind)"
  exit 77
fi

output=$(mktemp)
log=$(mktemp)
trap 'rm -f "$output" "$log"' EXIT

# 4: the energy screen; 1000 V and 1 uF; a blank for the continue prompt; 0 ends.
printf '41000\r1\r 0' |
  setsid valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --log-file="$log" \
    "$binary" >"$output"
status=$?

cat "$log"
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status (99: memcheck found errors)"
  exit 1
fi
if ! grep -q "JOULES" "$output"; then
  echo "FAIL: the calculation's result line did not appear"
  cat -v "$output"
  exit 1
fi
echo "memcheck: no errors, no leaks; the result line appeared"
