#!/bin/sh
# The window's command line, answered before any window opens: each case is the
# arguments, the display variables set, the exit code and a text the output must hold.
# Usage: command_line_test.sh PATH_TO_SORVANEL
set -u
program=$1
failures=0

check() {  # ENVIRONMENT EXPECTED_CODE EXPECTED_TEXT ARGUMENT...
  environment=$1 expected=$2 text=$3
  shift 3
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $environment \
    timeout 20 "$program" "$@" 2>&1)
  code=$?
  if [ "$code" -ne "$expected" ] || ! printf '%s' "$output" | grep -qF -- "$text"; then
    echo "FAIL: sorvanel $*: exit $code (want $expected), output:"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  fi
}

check "" 0 "Usage: sorvanel" --help
check "" 0 "Usage: sorvanel" -h
check "" 0 "sorvanel 0." --version
check "" 0 "Usage: sorvanel" picture.png --help
check "" 1 "no display" picture.png
# An option is no file name: refused, with the window never shown.
check "QT_QPA_PLATFORM=offscreen" 2 "unknown option --bogus" --bogus
check "QT_QPA_PLATFORM=offscreen" 2 "unknown option -x" picture.png -x
# After "--" nothing is an option, not even --help (no display: exit 1 shows it got past).
check "" 1 "no display" -- --help
exit $((failures > 0))
