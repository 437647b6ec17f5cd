#!/usr/bin/env bash
# The bench signature: "bench" with its defaults (hash 32, one thread, depth
# 12, the built-in positions) searches the same trees on every run, so its
# node count stands for the whole search. A change of the search, the
# evaluation or the move order that changes the count updates the number
# here and in README.md, where review sees it.
#
# The second argument is the kind of build (tests/CMakeLists.txt passes it).
# The count takes seconds in the release build; under the sanitizers it
# would take far too long, so every build but the release build skips.
set -u
engine=$1
kind=${2:-unknown}
expected=8672213

if [[ $kind != release ]]; then
  echo "skipped: the bench signature is checked in the release build only (this build: $kind)"
  exit 0
fi

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

timeout 600 "$engine" bench >stdout 2>stderr
status=$?
fail=0
if [[ $status -ne 0 ]]; then
  echo "FAIL: exit status $status"
  fail=1
fi
# Every built-in position is read and searched: one answer each.
moves=$(grep -c '^bestmove ' stdout)
if [[ $moves -ne 16 ]]; then
  echo "FAIL: $moves positions searched, expected 16"
  fail=1
fi
nodes=$(sed -n 's/^Nodes searched  : \([0-9][0-9]*\)$/\1/p' stderr)
if [[ $nodes != "$expected" ]]; then
  echo "FAIL: bench signature ${nodes:-missing}, expected $expected"
  fail=1
fi
[[ $fail -eq 0 ]] && echo "bench signature $nodes"
exit $fail
