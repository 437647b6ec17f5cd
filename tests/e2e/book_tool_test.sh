#!/usr/bin/env bash
# Opening books made from saved games: vorn-book reads the game files the
# engine writes with "save" (each with its game type and rules, and one
# written by hand without a settings block), reports a file it cannot read
# and a game with an illegal move by file name and leaves them out, weighs
# each move by how often it was played and how it scored, honours the ply
# limit and the least count, and replaces a book only whole, as the engine
# replaces a game file: through a symbolic link into the file it points
# to, never onto a FIFO or a device, never through a scratch file of a
# fixed name (a link there is not followed, and two runs on one book both
# write it whole), and past a file size limit as on a full disk. Game
# files that are FIFOs, devices or larger than any game are skipped at
# once. "show" lists
# the entries of a position; books that are cut short, empty or out of
# order are refused with the reason.
# The engine's side: a client sets "Book File", and "go" plays a book move
# where the book has one and searches elsewhere.
# Arguments: the engine (vorn-book is built beside it), and the kind of
# build ("release" or "checked").
set -u
engine=$(realpath "$1")
tool=$(dirname "$engine")/vorn-book
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
AT_ONCE=$((5 * SLOW))
SHORT=$((30 * SLOW))

fail=0
failure() {
  echo "FAIL $*"
  fail=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# expect_output NAME EXPECTED COMMAND...: standard output of the command.
expect_output() {
  local name=$1 expected=$2 got
  shift 2
  got=$("$@" 2>"$work/stderr")
  [[ $got == "$expected" ]] || failure "$name: got [$got], expected [$expected]; stderr: $(cat "$work/stderr")"
}

magician=wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW
general=wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW

# The games, saved by the engine itself. The last magician game is won by
# White: Black is mated after its only move.
printf '%s\n' \
  "sp $magician w 0 1 startpos moves f2e3 b7c6 e3f2 b5c5 d2c3 a6a4 g2d5 d7d6" "save one.txt" \
  "sp $magician w 0 1 startpos moves f2e3 a5a4 f1f3 d7d6 g1f1 b5a5" "save two.txt" \
  "sp $magician w 0 1 startpos moves g2d5 b7d5 e2f1 d5e3 d2c2 e3g4 c2d3 b6d6" "save three.txt" \
  "sp 8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1 startpos moves e2e5 h5h4 e5f6" "save mate.txt" \
  "new rescuegeneral" "sp $general w 0 1 startpos moves d2c2 d7c6 e1d3 c6d7 e2f3 b5c5" "save general.txt" \
  quit | "$engine" >/dev/null 2>&1
# The engine saves no game it cannot set up, so a game with an illegal
# move (the second f2e3 finds no piece on f2) is written by hand.
printf '%s\n' "$magician w 0 1" "gameoptions [ board magician ]" " startpos moves f2e3 f2e3" >illegal.txt
# A game file without a settings block is a magician game under the
# default rules.
printf '%s\n' "$magician w 0 1 startpos moves f2e3 b7c6" >plain.txt
for f in one two three mate general; do
  [[ -s $f.txt ]] || failure "the engine did not save $f.txt"
done
grep -q 'board rescuegeneral' general.txt || failure "general.txt is not a rescuegeneral game"

# ---------------------------------------------------------------------------
# Making a book

"$tool" make book.bin one.txt two.txt missing.txt three.txt illegal.txt mate.txt general.txt plain.txt \
  >make.out 2>make.err
status=$?
[[ $status -eq 0 ]] || failure "make: status $status; $(cat make.err)"
grep -qx 'missing.txt: cannot be read, skipped' make.err || failure "make: no report of missing.txt: $(cat make.err)"
grep -qx 'illegal.txt: illegal move f2e3 at ply 2, skipped' make.err ||
  failure "make: no report of illegal.txt: $(cat make.err)"
[[ $(wc -l <make.err) -eq 2 ]] || failure "make: more than the two reports: $(cat make.err)"
[[ $(cat make.out) == "vorn-book: 30 entries from 6 games written to book.bin (2 files skipped)" ]] ||
  failure "make: $(cat make.out)"
[[ $(($(stat -c %s book.bin) % 16)) -eq 0 ]] || failure "make: the book is not a whole number of entries"
[[ ! -e book.bin.part ]] || failure "make: the temporary file was left behind"

# Three games open with f2e3, one with g2d5; the mating game scores its
# winner's moves 2 and the loser's 0; the siege game keeps its own board.
expect_output "start board" $'f2e3 weight 3\ng2d5 weight 1' "$tool" show book.bin startpos
expect_output "start board by FEN" $'f2e3 weight 3\ng2d5 weight 1' "$tool" show book.bin "$magician" w 0 1
expect_output "after f2e3" $'b7c6 weight 2\na5a4 weight 1' "$tool" show book.bin startpos moves f2e3
expect_output "won game" 'e2e5 weight 2' "$tool" show book.bin 8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1
expect_output "lost game" 'h5h4 weight 0' "$tool" show book.bin 8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1 moves e2e5
expect_output "siege game" 'd2c2 weight 1' "$tool" show --game rescuegeneral book.bin startpos
expect_output "end of a game" 'no book entries for this position' \
  "$tool" show book.bin startpos moves f2e3 a5a4 f1f3 d7d6 g1f1 b5a5

# The least count and the ply limit.
"$tool" make --min-count 2 --max-ply 1 small.bin one.txt two.txt three.txt plain.txt >/dev/null 2>&1 ||
  failure "make --min-count 2 --max-ply 1 failed"
expect_output "least count" 'f2e3 weight 3' "$tool" show small.bin startpos
expect_output "ply limit" 'no book entries for this position' "$tool" show small.bin startpos moves f2e3

# A book that cannot be written leaves no file behind and says so.
mkdir taken.bin
"$tool" make taken.bin one.txt >/dev/null 2>taken.err && failure "make onto a folder succeeded"
grep -q 'no book written' taken.err || failure "make onto a folder: $(cat taken.err)"
[[ -d taken.bin && ! -e taken.bin.part ]] || failure "make onto a folder left files behind"

# A link where the tool once made its scratch file is not followed, and
# nothing but the book is touched.
printf 'precious\n' >precious.txt
ln -s precious.txt linked.bin.part
"$tool" make linked.bin one.txt >/dev/null 2>linked.err || failure "make beside a linked .part: $(cat linked.err)"
[[ $(cat precious.txt) == precious && -L linked.bin.part ]] || failure "make followed the link linked.bin.part"
expect_output "book beside a linked .part" 'f2e3 weight 1' "$tool" show linked.bin startpos

# A book named through a symbolic link goes into the file it points to;
# the link stays, and nothing is left in either folder.
mkdir books
cp book.bin books/real.bin
ln -s books/real.bin alias.bin
"$tool" make alias.bin two.txt >/dev/null 2>alias.err || failure "make through a link: $(cat alias.err)"
[[ -L alias.bin ]] || failure "make through a link replaced the link"
expect_output "book through a link" 'f2e3 weight 1' "$tool" show books/real.bin startpos
[[ $(ls -A books) == real.bin ]] || failure "make through a link left files: $(ls -A books)"

# Names that are no regular file: as the book they are refused and stay
# what they were; as game files they are skipped, and so is a file larger
# than any game. Nothing waits (each run has a few seconds).
make_special_files .
specials=("${SPECIAL_FILES[@]}")
timeout 10 "$tool" make odd.bin one.txt "${specials[@]}" large.txt >/dev/null 2>odd.err ||
  failure "make from names that are no game files: status $?; $(cat odd.err)"
for name in "${specials[@]}" large.txt; do
  grep -qx "$name: cannot be read, skipped" odd.err || failure "make from $name: $(cat odd.err)"
done
expect_output "book beside odd game files" $'f2e3 weight 1' "$tool" show odd.bin startpos
for name in "${specials[@]}"; do
  timeout 10 "$tool" make "$name" one.txt >/dev/null 2>special.err && failure "make $name succeeded"
  grep -qx "vorn-book: cannot write $name: not a regular file; no book written" special.err ||
    failure "make $name: $(cat special.err)"
done
[[ -p fifo ]] || failure "make fifo replaced the FIFO"
for name in "${specials[@]:1}"; do
  [[ -L $name && -c $name ]] || failure "make $name replaced the link or the device"
done

# Two runs on one book at once, again and again: each writes it whole.
for round in $(seq 20); do
  "$tool" make same.bin one.txt two.txt >/dev/null 2>same1.err &
  first=$!
  "$tool" make same.bin one.txt two.txt >/dev/null 2>same2.err &
  second=$!
  wait $first || failure "two runs on one book, round $round: $(cat same1.err)"
  wait $second || failure "two runs on one book, round $round: $(cat same2.err)"
done
expect_output "book of two runs at once" $'f2e3 weight 2' "$tool" show same.bin startpos
[[ $(ls -A | grep -c '^same\.bin') -eq 1 ]] || failure "two runs on one book left files: $(ls -A | grep same)"

# Past a file size limit the write fails as on a full disk: the old book
# stays whole and nothing is left. Standard error goes through a pipe,
# which the limit does not cover.
# Not under the thread sanitizer: its run-time writes a file of its own
# before the tool starts, which a limit of 0 already stops.
if ! grep -qa __tsan_init "$tool"; then
  cp book.bin limited.bin
  (
    ulimit -f 0
    "$tool" make limited.bin one.txt 2>&1
    echo "exit status $?"
  ) | cat >limited.out
  grep -qx 'vorn-book: cannot write limited.bin; no book written' limited.out || failure "make past the limit: $(cat limited.out)"
  grep -qx 'exit status 1' limited.out || failure "make past the limit: $(cat limited.out)"
  cmp -s book.bin limited.bin || failure "make past the limit changed the old book"
  [[ $(ls -A | grep -c '^limited\.bin') -eq 1 ]] || failure "make past the limit left files: $(ls -A | grep limited)"
fi

# Wrong use of the tool.
for args in "" "make" "make only.bin" "make --max-ply 0 b.bin one.txt" "make --min-count x b.bin one.txt" \
  "show book.bin" "show --game chess book.bin startpos" "pack book.bin"; do
  # shellcheck disable=SC2086
  "$tool" $args >/dev/null 2>&1 && failure "'vorn-book $args' succeeded"
done
"$tool" show book.bin startpos moves a1a1 >/dev/null 2>bad.err && failure "show after an illegal move succeeded"
grep -qx 'vorn-book: illegal move a1a1 at ply 1' bad.err || failure "show after an illegal move: $(cat bad.err)"

# ---------------------------------------------------------------------------
# Books that are no books

head -c 31 book.bin >cut.bin
: >empty.bin
{ tail -c 16 book.bin; head -c 16 book.bin; } >unsorted.bin
for case in "cut.bin|is cut short (its length is not a whole number of 16-byte entries)" \
  "empty.bin|is empty" "unsorted.bin|is not sorted by key" "none.bin|cannot be read" ".|cannot be read"; do
  file=${case%%|*}
  "$tool" show "$file" startpos >/dev/null 2>show.err && failure "show $file succeeded"
  grep -qxF "vorn-book: $file ${case#*|}" show.err || failure "show $file: $(cat show.err)"
done

# ---------------------------------------------------------------------------
# The engine plays from the book

{
  session_open "$engine" "$AT_ONCE" || failure "engine start-up: no prompt"
  # go_from NAME POSITION-LINE: the bestmove of a depth-3 search there.
  go_from() {
    send "$2" "go depth 3"
    expect '^bestmove' "$SHORT" || failure "$1: no bestmove"
  }
  send "setoption name Book File value $work/book.bin"
  for i in 1 2 3 4; do
    go_from "book start $i" "position startpos"
    [[ $BEST == f2e3 || $BEST == g2d5 ]] || failure "book start $i: bestmove $BEST is no book move"
  done
  send "setoption name Best Book Move value true"
  for i in 1 2 3; do
    go_from "best book move $i" "position startpos moves f2e3"
    [[ $BEST == b7c6 ]] || failure "best book move $i: bestmove $BEST, not the heaviest b7c6"
  done
  mark=$(log_mark)
  go_from "out of book" "position startpos moves f2e3 a5a4 f1f3 d7d6 g1f1 b5a5"
  log_since "$mark" | grep -q '^info depth 3 ' || failure "out of book: no search to depth 3"
  send "ucinewgame board rescuegeneral"
  go_from "siege book" "position startpos"
  [[ $BEST == d2c2 ]] || failure "siege book: bestmove $BEST, not d2c2"
  send "setoption name Book File value $work/cut.bin"
  mark=$(log_mark)
  # Two plies in, past the opening rules, so that only the book could
  # answer without a search.
  go_from "broken book" "position startpos moves d2c2 d7c6"
  log_since "$mark" | grep -q '^info depth 3 ' || failure "broken book: no search to depth 3"
  session_quit "$AT_ONCE" || failure "the engine did not quit"
}

exit $fail
