#!/usr/bin/env bash
# The "perft" command and the perft form of "bench" report on standard
# error: the position count, the leaf count and the totals. The elapsed time
# and the speed vary from run to run and are masked; every other byte is
# compared. The counts of the start boards are those of an independent
# implementation of the rules.
set -u
engine=$1
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

fail=0
# name, input lines, expected standard error (times masked as T and N),
# and the seconds the run may take
check() {  # NAME INPUT EXPECTED [SECONDS, default 120]
  printf '%s' "$2" | timeout "${4:-120}" "$engine" >stdout 2>stderr
  local status=$?
  sed -E -e 's/^(Total time \(ms\) : )[0-9]+$/\1T/' -e 's/^(Nodes\/second    : )[0-9]+$/\1N/' \
    stderr >stderr.masked
  if [[ $status -ne 0 ]]; then
    echo "FAIL $1: exit status $status"
    fail=1
  fi
  if ! diff -u <(printf '%s' "$3") stderr.masked; then
    echo "FAIL $1: standard error differs"
    fail=1
  fi
}

# One report: the leaf count of depth d.
report() {  # depth, count
  printf '\nPosition: 1/1\n\nPerft %s leaf nodes: %s\n\n===========================\nTotal time (ms) : T\nNodes searched  : %s\nNodes/second    : N\n' \
    "$1" "$2" "$2"
}

check magician_depths $'perft 1\nperft 2\nperft 3\nquit\n' \
  "$(report 1 25)"$'\n'"$(report 2 626)"$'\n'"$(report 3 22010)"$'\n'

# Each game type counts on its own start board once "new" has set it up.
check game_types $'new basic\nperft 2\nnew powermagician\nperft 2\nnew rescuegeneral\nperft 2\nnew rescuevorn\nperft 2\nquit\n' \
  "$(report 2 1022)"$'\n'"$(report 2 960)"$'\n'"$(report 2 841)"$'\n'"$(report 2 1599)"$'\n'

# The count works on the position as last set up (here its 27 legal
# moves), and "bench ... current perft" counts the same position.
check set_up_position $'sp 8/1k2A/a5K w 0 1\nperft 1\nbench 32 1 1 current perft\nquit\n' \
  "$(report 1 27)"$'\n'"$(report 1 27)"$'\n'

# Depth 0 counts the position itself; a rejected depth never reaches the
# count: nothing more on standard error.
check depth_zero_and_bad_depths $'perft 0\nperft\nperft -2\nperft two\nquit\n' "$(report 0 1)"$'\n'

# The benchmark's depths have the same bound: a count that could never end
# (or overflow the stack) is refused before it starts.
check bench_depth_bound $'bench 1 1 663 current perft\nbench 1 1 65 current perft\nbench 1 1 x current perft\nbench 1 1 64 no-such-file perft\nquit\n' \
  $'Unable to open file no-such-file\n'
if [[ $(grep -c '^Perft depth must be a number from 0 to 64$' stdout) -ne 3 ]]; then
  echo "FAIL bench_depth_bound: the refused depths were not answered"
  fail=1
fi

# A file of positions: a text the reader rejects is skipped after its
# header (the reader's message goes to standard output); the others count.
printf 'k7/8/8/8/8/8/8/7K w 0 1\n\nKK6/8/8/8/8/8/8/k7 w 0 1\n8/1k2A/a5K w 0 1\n' >positions.fen
check position_file $'bench 32 1 1 positions.fen perft\nquit\n' \
  $'\nPosition: 1/3\n\nPerft 1 leaf nodes: 11\n\nPosition: 2/3\n\nPosition: 3/3\n\nPerft 1 leaf nodes: 27\n\n===========================\nTotal time (ms) : T\nNodes searched  : 38\nNodes/second    : N\n'
if ! grep -qx 'Two or more white vorns on board' stdout; then
  echo "FAIL position_file: the reader's message is missing"
  fail=1
fi
check missing_file $'bench 32 1 1 no-such-file.fen perft\nquit\n' $'Unable to open file no-such-file.fen\n'

# Only a regular file is read as positions: a folder holds no lines, a
# device may give endless bytes, and a FIFO without a writer would keep the
# engine waiting for ever. Each is a file that cannot be opened.
mkfifo positions.fifo
for name in . /dev/zero positions.fifo; do
  check "not_a_file $name" "bench 32 1 1 $name perft"$'\nquit\n' "Unable to open file $name"$'\n' 10
done

# A line of a file is read up to a bound far above any position: an
# endless one is reported, and nothing after it is read.
{ printf 'k7/8/8/8/8/8/8/7K w 0 1\n'; head -c 1048577 /dev/zero | tr '\0' 'k'; printf '\nk7/8/8/8/8/8/8/7K w 0 1\n'; } >long.fen
check long_line $'bench 32 1 1 long.fen perft\nquit\n' \
  $'Line 2 of long.fen is longer than 1048576 characters: it and the lines after it are not read\n'"$(report 1 11)"$'\n'

# The positions of a file are not the game's: neither one that is refused
# nor one that is counted leaves its towers or win squares to the game.
printf '%s\n' 'k7/8/8/8/8/8/8/K6N w 0 1 - Tower { h1 } WinSquaresWhite { c1 }' \
  'k7/8/8/8/8/8/8/6K1 w 0 1 - Tower { e3 } WinSquaresWhite { b1 } WinSquaresBlack { b8 }' >siege.fen
printf 'new rescuegeneral\nsp k7/8/8/8/1W6/8/8/7K w 0 1 b4\ncap\nbench 32 1 1 siege.fen perft\ncap\nquit\n' |
  timeout 120 "$engine" >stdout 2>stderr
if [[ $(grep -c '^captures moves: b4a4 Transfer $' stdout) -ne 2 ]]; then
  echo "FAIL siege_file: the game's win square changed with the positions of the file"
  grep '^captures moves: ' stdout
  fail=1
fi

[[ $fail -eq 0 ]] && echo "perft report: all runs as expected"
exit $fail
