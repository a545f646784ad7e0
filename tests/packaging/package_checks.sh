# Sourced by the package checks: fail reports a failed check and counts it in
# failures; check_extracted_program VERSION PROGRAM [EMULATOR...] runs a
# packaged program (through the emulator words, if any) on --version and on a
# scripted calculation, with the CR of Windows' line ends and of the screen
# taken out before comparing.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

check_extracted_program() {
  local version="$1" program="$2" result
  local emulator=("${@:3}")
  [[ "$("${emulator[@]}" "$program" --version | tr -d '\r' | head -1)" == "keldrane $version" ]] ||
    fail "--version of the extracted program"
  result="$(printf '81\r60\r 0' | "${emulator[@]}" "$program" | tr -d '\r' | grep -a OHMS)" || true
  [[ "$result" == "REACTANCE IN OHMS       = 2652.661  HIT ANY KEY TO CONTINUE... " ]] ||
    fail "scripted calculation gave '$result'"
}
