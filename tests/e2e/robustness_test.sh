#!/usr/bin/env bash
# Hostile input never crashes or hangs the engine: a line of a megabyte,
# random binary bytes (NULs included), and end of input in the middle of a
# line. Each run must end by itself with status 0.
set -u
engine=$1
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

fail=0
run() {  # name, input file
  timeout 60 "$engine" <"$2" >"$1.stdout" 2>"$1.stderr"
  local status=$?
  if [[ $status -ne 0 ]]; then
    echo "FAIL $1: exit status $status"
    tail -c 2000 "$1.stderr"
    fail=1
  fi
}

head -c 1048576 /dev/zero | tr '\0' 'x' >long_line
printf '\n?\nquit\n' >>long_line
run long_line long_line
if ! grep -q '^quit      \[exits vorn\]$' long_line.stdout; then
  echo "FAIL long_line: the help after the long line was not printed"
  fail=1
fi
if [[ $(grep -c '^Unknown command: x' long_line.stdout) -ne 1 ]]; then
  echo "FAIL long_line: the long line was not answered once as unknown"
  fail=1
fi

head -c 262144 /dev/urandom >binary
run binary binary

for i in 1 2 3 4; do
  head -c $((1000 * i)) /dev/urandom | tr -d '\n' >no_line_end_$i
  run no_line_end_$i no_line_end_$i
done

printf 'quit\0with a NUL\n' >nul_after_word
run nul_after_word nul_after_word

printf 'd\n\0\0\0\n\r\n?' >nuls_and_cr
run nuls_and_cr nuls_and_cr
if ! grep -q '^quit      \[exits vorn\]$' nuls_and_cr.stdout; then
  echo "FAIL nuls_and_cr: the last line, without a line end, was not run"
  fail=1
fi

[[ $fail -eq 0 ]] && echo "robustness: all runs ended with status 0"
exit $fail
