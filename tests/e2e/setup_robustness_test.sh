#!/usr/bin/env bash
# The set-up commands take whatever follows them on the line: random bytes
# as a FEN or as move words, FENs and move lists far longer than any game,
# and numbers that do not fit. Each run must end by itself with status 0
# and still answer the command after the hostile lines.
set -u
engine=$1
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

fail=0
run() {  # name: feeds the file of that name, then "?" and "quit"
  printf '\n?\nquit\n' >>"$1"
  timeout 120 "$engine" <"$1" >"$1.stdout" 2>"$1.stderr"
  local status=$?
  if [[ $status -ne 0 ]]; then
    echo "FAIL $1: exit status $status"
    tail -c 2000 "$1.stderr"
    fail=1
  elif ! grep -q '^quit      \[exits vorn\]$' "$1.stdout"; then
    echo "FAIL $1: the help after the hostile lines was not printed"
    fail=1
  fi
}

# Pseudo-random bytes from a fixed seed, so that a failure can be rerun;
# line ends are left out so that each line stays one command.
RANDOM=2024
random_line() {  # bytes
  local i byte out=''
  for ((i = 0; i < $1; ++i)); do
    printf -v byte '\\%03o' $((RANDOM % 256))
    out+=$byte
  done
  printf "$out" | tr -d '\n\r'
}

for cmd in 'sp ' 'position fen ' 'position startpos moves ' 'new ' 'rules ' 'perft '; do
  name=random_$(echo "$cmd" | tr -c 'a-z' '_')
  : >"$name"
  for i in 1 2 3 4 5 6 7 8; do
    { printf '%s' "$cmd"; random_line $((200 * i)); printf '\nleg\n'; } >>"$name"
  done
  run "$name"
done

# A board field of a megabyte, and a FEN with a megabyte of counters.
{ printf 'sp '; head -c 1048576 /dev/zero | tr '\0' 'k'; printf '\n'; } >long_board
run long_board
{ printf 'sp 8/1k6/8/8/8/8/8/6K1 w '; head -c 1048576 /dev/zero | tr '\0' '9'; printf ' 1\nd\n'; } >long_counters
run long_counters

# A game text of many thousand moves: two leaders walking to and fro, more
# moves than the move lists keep.
{
  printf 'position fen 8/1k6/8/8/8/8/8/6K1 w 0 1 moves'
  for i in $(seq 3000); do printf ' g1h1 b7a7 h1g1 a7b7'; done
  printf '\nleg\nsp 8/1k6/8/8/8/8/8/6K1 w 0 1 startpos moves'
  for i in $(seq 3000); do printf ' g1h1 b7a7 h1g1 a7b7'; done
  printf '\nleg\n'
} >long_game
run long_game
if [[ $(grep -c '^legal moves: ' long_game.stdout) -ne 2 ]]; then
  echo "FAIL long_game: the positions after the long move lists were not listed"
  fail=1
fi

# Directives and depths that do not fit in any number.
printf 'rules magicianextendeddemotionsqs 99999999999999999999999 powermagicianextendeddemotionsqs -99999999999999999999\nperft 99999999999999999999999\n' >huge_numbers
run huge_numbers

[[ $fail -eq 0 ]] && echo "set-up robustness: all runs ended with status 0"
exit $fail
