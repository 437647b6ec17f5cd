#!/usr/bin/env bash
# Runs one end-to-end case: feeds NAME.in to the engine on standard input
# (with the words of NAME.args, if present, as command-line arguments) and
# compares standard output with NAME.out, byte for byte. With NAME.err the
# standard error is compared too. NAME.status, if present, holds the exit
# status expected (default 0).
set -u
engine=$1
case_in=$2
base=${case_in%.in}
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT

args=()
if [[ -f $base.args ]]; then
  read -r -a args <"$base.args"
fi
expected_status=0
[[ -f $base.status ]] && expected_status=$(cat "$base.status")

# Run in a scratch directory so that files the engine writes stay out of
# the source tree.
(cd "$workdir" && timeout 60 "$engine" "${args[@]}" <"$case_in" >"$workdir/stdout" 2>"$workdir/stderr")
status=$?

fail=0
if [[ $status -ne $expected_status ]]; then
  echo "exit status $status, expected $expected_status"
  fail=1
fi
if ! diff -u "$base.out" "$workdir/stdout"; then
  echo "standard output differs from $base.out"
  fail=1
fi
if [[ -f $base.err ]] && ! diff -u "$base.err" "$workdir/stderr"; then
  echo "standard error differs from $base.err"
  fail=1
fi
exit $fail
