#!/usr/bin/env bash
# Hostile input never crashes or hangs the engine: a line of a megabyte,
# one past the bound of a command line, input that never ends its line,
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

# One character more than a command line may hold: refused whole, and the
# lines after it are read as usual. As the only line of the command line
# it is refused as well.
head -c 1048577 /dev/zero | tr '\0' 'x' >too_long_line
printf '\n?\nquit\n' >>too_long_line
run too_long_line too_long_line
if [[ $(cat too_long_line.stdout | grep -c '^?Command line longer than 1048576 characters, ignored$') -ne 1 ]] ||
  grep -q '^Unknown command: x' too_long_line.stdout || ! grep -q '^quit      \[exits vorn\]$' too_long_line.stdout; then
  echo "FAIL too_long_line: not refused once, or the lines after it not run"
  fail=1
fi
# (in words of 64 KB: the system limits the length of one argument)
word=$(head -c 65535 /dev/zero | tr '\0' 'x')
timeout 60 "$engine" $(for ((i = 0; i < 17; ++i)); do echo "$word"; done) >too_long_args.stdout 2>&1
if [[ $(grep -c '^?Command line longer than 1048576 characters, ignored$' too_long_args.stdout) -ne 1 ]]; then
  echo "FAIL too_long_args: the command-line arguments past the bound were not refused"
  fail=1
fi

# An input that never ends its line is read and dropped as it comes: the
# engine's memory does not grow with what it reads.
"$engine" </dev/zero >/dev/null 2>&1 &
reader=$!
rss_kb() { awk '/^VmRSS:/ { print $2 }' /proc/$reader/status 2>/dev/null; }
sleep 1
rss_early=$(rss_kb)
sleep 2
rss_late=$(rss_kb)
kill $reader 2>/dev/null
wait $reader 2>/dev/null
if [[ -z $rss_early || -z $rss_late ]] || ((rss_late - rss_early > 16000)); then
  echo "FAIL endless line: the engine grew from ${rss_early:-?} kB to ${rss_late:-?} kB reading an endless line"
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
