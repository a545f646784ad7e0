#!/usr/bin/env bash
# Checks a built Debian package of keldrane: its control fields, where its
# files are and with what modes, lintian (no tag at all, pedantic ones
# included), the hardening of the extracted binary, and the binary on a
# scripted calculation. For a package of another CPU the EMULATOR words
# (qemu-aarch64-static -L /, say) run the binary.
#
# Usage: check_package.sh PACKAGE.deb VERSION [EMULATOR...]
set -euo pipefail
deb="$1"
version="$2"
emulator=("${@:3}")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

field() { dpkg-deb --field "$deb" "$1"; }

[[ "$(basename "$deb")" == "keldrane_${version}_$(field Architecture).deb" ]] ||
  fail "file name $(basename "$deb") is not Debian's"
[[ "$(field Package)" == keldrane ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Section)" == math ]] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends not computed: $(field Depends)"
description="$(field Description)"
[[ "$(wc -l <<<"$description")" -ge 3 ]] || fail "no long description"
dpkg-deb --info "$deb" >/dev/null || fail "dpkg-deb --info"

contents="$(dpkg-deb --contents "$deb")"
expect_entry() {  # mode and path as dpkg-deb lists them
  grep -Eq "^$1 root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./$2\$" <<<"$contents" ||
    fail "no $1 $2 in the package"
}
expect_entry -rwxr-xr-x usr/bin/keldrane
expect_entry -rw-r--r-- usr/share/man/man1/keldrane.1.gz
expect_entry -rw-r--r-- usr/share/doc/keldrane/copyright
expect_entry -rw-r--r-- usr/share/doc/keldrane/changelog.gz
expect_entry -rw-r--r-- usr/share/doc/keldrane/README.md.gz
expect_entry -rw-r--r-- usr/share/bash-completion/completions/keldrane
while read -r mode _ _ _ _ path; do
  [[ "$mode" == d* && "$mode" != drwxr-xr-x ]] && fail "directory $path has mode $mode"
done <<<"$contents"

lintian_output="$(lintian -I --pedantic "$deb" 2>&1)"
echo "lintian: ${lintian_output:-nothing}"
grep -Eq '^[EWIPX]: ' <<<"$lintian_output" && fail "lintian reports tags"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch"
binary="$scratch/usr/bin/keldrane"
file "$binary" | grep -q ', stripped' || fail "binary not stripped: $(file -b "$binary")"
readelf -S "$binary" | grep -q ' \.comment ' && fail "binary keeps its .comment section"
# Every protection of Debian 12's flags. Control-flow protection needs the C
# library's start files marked for it, which Debian 12's are not.
if [[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]]; then
  hardening-check --nocfprotection "$binary" >&2 || fail "hardening-check"
fi
# The binary is of the package's architecture, and its Depends are what
# dpkg-shlibdeps finds for it in that architecture's libraries.
case "$(field Architecture)" in
  amd64) machine=x86-64 ;;
  arm64) machine="ARM aarch64" ;;
  *) machine="$(field Architecture)" ;;
esac
file -b "$binary" | grep -q "ELF 64-bit LSB .*, $machine," ||
  fail "binary is not $machine: $(file -b "$binary")"
mkdir "$scratch/shlibs" "$scratch/shlibs/debian"
touch "$scratch/shlibs/debian/control"
depends="$(cd "$scratch/shlibs" && dpkg-shlibdeps -O "$binary" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
[[ -n "$depends" && "$(field Depends)" == "$depends" ]] ||
  fail "Depends '$(field Depends)', but the binary needs '$depends'"
zcat "$scratch/usr/share/doc/keldrane/changelog.gz" | head -1 |
  grep -q "^keldrane ($version) " || fail "changelog does not start with $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$scratch/usr/share/doc/keldrane/copyright" || fail "copyright not in Debian's format"
[[ "$("${emulator[@]}" "$binary" --version | head -1)" == "keldrane $version" ]] ||
  fail "--version of the extracted binary"
result="$(printf '81\r60\r 0' | "${emulator[@]}" "$binary" | tr -d '\r' | grep -a OHMS)" || true
[[ "$result" == "REACTANCE IN OHMS       = 2652.661  HIT ANY KEY TO CONTINUE... " ]] ||
  fail "scripted calculation gave '$result'"

[[ $failures -eq 0 ]] || exit 1
echo "package $deb: ok"
