#!/usr/bin/env bash
# Checks the Windows zip of keldrane: its SHA-256 sum file, exactly its four
# members in one folder, the program a 64-bit Windows console program that
# imports only DLLs of Windows itself (no C++ or thread runtime beside it),
# and the extracted program under the EMULATOR words (wine) on --version and
# a scripted calculation.
#
# Usage: check_windows_package.sh ZIP VERSION EMULATOR...
set -euo pipefail
zip="$1"
version="$2"
emulator=("${@:3}")
. "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"

folder="keldrane-$version"
[[ "$(basename "$zip")" == "keldrane-$version-windows-x86_64.zip" ]] ||
  fail "file name $(basename "$zip")"
(cd "$(dirname "$zip")" && sha256sum --check --quiet "$(basename "$zip").sha256") ||
  fail "SHA-256 sum"
members="$(unzip -Z1 "$zip" | LC_ALL=C sort)"
expected="$(printf '%s\n' "$folder/CHANGELOG.md" "$folder/LICENSE.txt" "$folder/README.md" \
  "$folder/keldrane.exe" | LC_ALL=C sort)"
[[ "$members" == "$expected" ]] || fail "members: $(tr '\n' ' ' <<<"$members")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"
program="$scratch/$folder/keldrane.exe"
headers="$(x86_64-w64-mingw32-objdump -p "$program")"
grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "not a 64-bit (PE32+) program"
grep -Eq '^Subsystem[[:space:]]+0+3[[:space:]]' <<<"$headers" || fail "not a console program"
# The DLLs every Windows has; anything else would have to be shipped beside it.
system_dlls='^(kernel32|msvcrt|user32|advapi32|winmm|ntdll|ucrtbase|api-ms-win-.*)\.dll$'
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")"
[[ -n "$imports" ]] || fail "no imports found"
while read -r dll; do
  [[ -z "$dll" ]] && continue
  grep -Eqi "$system_dlls" <<<"$dll" || fail "imports $dll, which is not a system DLL"
done <<<"$imports"
echo "imports: $(tr '\n' ' ' <<<"$imports")"
head -1 "$scratch/$folder/CHANGELOG.md" >/dev/null || fail "no changelog"
grep -q "^## \[$version\]" "$scratch/$folder/CHANGELOG.md" || fail "changelog does not name $version"

check_extracted_program "$version" "$program" "${emulator[@]}"

[[ $failures -eq 0 ]] || exit 1
echo "package $zip: ok"
