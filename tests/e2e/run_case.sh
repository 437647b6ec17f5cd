#!/usr/bin/env bash
# Runs one end-to-end case: feeds NAME.in to the engine on standard input
# (with the words of NAME.args, if present, as command-line arguments) and
# compares standard output with NAME.out, byte for byte. With NAME.err the
# standard error is compared too. NAME.status, if present, holds the exit
# status expected (default 0).
#
# A line of NAME.in of the form "#wait REGEX" is not sent: the case waits
# until the engine has printed one more line matching REGEX (an extended
# regular expression) than at the last wait for it, as a client waits for
# "bestmove" before its next command.
# The clock readings of "info" lines ("time", "nps") differ from run to
# run: they are compared as "time T" and "nps T".
#
# With VORN_E2E_UPDATE=1 in the environment the case writes what the engine
# printed into NAME.out instead (review the difference before committing).
set -u
# Absolute paths: the engine runs in a scratch directory.
engine=$(realpath "$1")
case_in=$(realpath "$2")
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
if grep -q '^#wait ' "$case_in"; then
  mkfifo "$workdir/in"
  (cd "$workdir" && timeout 60 "$engine" "${args[@]}" <"$workdir/in" >"$workdir/stdout" 2>"$workdir/stderr") &
  engine_pid=$!
  exec 3>"$workdir/in"
  declare -A waited
  while IFS= read -r line || [[ -n $line ]]; do
    if [[ $line == "#wait "* ]]; then
      pattern=${line#\#wait }
      waited[$pattern]=$((${waited[$pattern]:-0} + 1))
      for ((i = 0; i < 6000; ++i)); do
        (($(grep -Ec -- "$pattern" "$workdir/stdout" 2>/dev/null) >= ${waited[$pattern]})) && break
        sleep 0.01
      done
      continue
    fi
    printf '%s\n' "$line" >&3
  done <"$case_in"
  exec 3>&-
  wait "$engine_pid"
  status=$?
else
  (cd "$workdir" && timeout 60 "$engine" "${args[@]}" <"$case_in" >"$workdir/stdout" 2>"$workdir/stderr")
  status=$?
fi

sed -E -i '/^info /s/ (time|nps) [0-9]+/ \1 T/g' "$workdir/stdout"

if [[ ${VORN_E2E_UPDATE:-0} == 1 ]]; then
  cp "$workdir/stdout" "$base.out"
  exit 0
fi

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
