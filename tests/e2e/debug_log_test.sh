#!/usr/bin/env bash
# The option "Use Debug Log" copies the dialogue to io_log.txt while it is
# on: every line read with ">> " before it, every line written with "<< ".
# What comes before switching it on and after switching it off stays out,
# and standard output is the same as without the log.
set -u
engine=$1
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

printf '%s\n' 'isready' 'setoption name Use Debug Log value true' 'isready' 'boardtypes' \
  'setoption name use debug log value false' 'isready' 'quit' |
  timeout 60 "$engine" >stdout 2>stderr
status=$?

fail=0
if [[ $status -ne 0 ]]; then
  echo "FAIL: exit status $status"
  fail=1
fi

printf '%s\n' '>> isready' '<< readyok' '>> boardtypes' \
  '<< basic magician powermagician rescuegeneral rescuevorn ' \
  '>> setoption name use debug log value false' >expected_log
if ! diff -u expected_log io_log.txt; then
  echo "FAIL: io_log.txt differs"
  fail=1
fi

if [[ $(grep -c '^readyok$' stdout) -ne 3 ]]; then
  echo "FAIL: standard output does not hold three readyok lines"
  fail=1
fi

# A second run appends to the log instead of replacing it.
printf '%s\n' 'setoption name Use Debug Log value true' 'isready' 'quit' |
  timeout 60 "$engine" >/dev/null 2>&1
printf '%s\n' '>> isready' '<< readyok' '>> quit' >>expected_log
if ! diff -u expected_log io_log.txt; then
  echo "FAIL: the second run did not append to io_log.txt"
  fail=1
fi

[[ $fail -eq 0 ]] && echo "debug log: as expected"
exit $fail
