#!/usr/bin/env bash
# Game files: "save" then "open" restores the moves and every setting; a
# file without settings, with a broken move, without the closing "]",
# missing, a folder, binary, huge, or with a FEN the reader refuses, each
# gets its message and leaves the game to the start board or as it was;
# "save" into a missing folder or over a folder fails with its message and
# leaves nothing behind; a backup whose write fails midway (a file size
# limit) stays the previous one, whole.
set -u
engine=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
# Runs the engine on the given lines; its output is left in out.txt.
run() { printf '%s\n' "$@" quit | timeout 60 "$engine" >out.txt 2>err.txt; }
has() { grep -qF -- "$1" out.txt || fail "expected '$1' after: $2"; }

# Every setting goes into the file and comes back from it.
run "new rescuegeneral" "rules noexchanges swordscapturemounts magicianextendeddemotionsqs 2" \
  "mt 7.5" "mtb 4" "skill 3" "skillb 5" "cc" "msglevel 1" "m f2e3" "m c7d6" "save saved.txt"
has "Saved game to saved.txt" "save"
grep -q '^ startpos moves f2e3 c7d6$' saved.txt || fail "the moves of saved.txt: $(cat saved.txt)"
run "open saved.txt" "game" "msglevel" "showmoves"
for text in "Game is currently set to 'rescuegeneral'" "Computer on Computer is set to: ON" \
  "Skill level (White): 3" "Move time   (White): 7.5s" "Skill level (Black): 5" "Move time   (Black): 4s" \
  "Exchanges moves are: OFF" "Swords capture mounts is: ON" "# Magician extended demotions squares is: 2" \
  "Message level is currently 1" "1.. f2e3 c7d6"; do
  has "$text" "open saved.txt"
done
run "open saved.txt" "save again.txt"
cmp -s saved.txt again.txt || fail "saved again, the file differs: $(diff saved.txt again.txt)"

# Without settings the text is FEN and moves, and every setting stays.
printf 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 startpos moves f2e3\n' >plain.txt
run "skill 4" "open plain.txt" "game" "showmoves"
has "Skill level (White): 4" "open plain.txt"
has "1.. f2e3" "open plain.txt"
# Lines ended by a carriage return read the same.
printf 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1\r\nstartpos moves f2e3\r\n' >crlf.txt
run "open crlf.txt" "showmoves"
has "1.. f2e3" "open crlf.txt"

# A broken move, a FEN the reader refuses: the parser's message and the start board.
sed 's/f2e3 c7d6/f2e3 c7c1/' saved.txt >broken.txt
run "open broken.txt" "showmoves"
has "?Illegal move...c7c1, fen file is broken, fix it.." "open broken.txt"
has "No moves" "open broken.txt"
sed 's/^wfwha3/wfwhaZZ9/' saved.txt >badfen.txt
run "open badfen.txt" "showmoves"
has "No moves" "open badfen.txt"

# Settings under which not even the start board sets up (rescuevorn, whose
# White is led by bondsmen alone, without the rule that lets them lead):
# the game and the settings of before stay.
printf 'garbage\ngameoptions [\n board rescuevorn\n bondsmenLeaders 0\n]\nstartpos moves\n' >unplayable.txt
run "m f2e3" "open unplayable.txt" "game" "showmoves"
has "?No game sets up under these settings, the previous ones stay" "open unplayable.txt"
has "Game is currently set to 'magician'" "open unplayable.txt"
has "bondsmen leaders are: ON" "open unplayable.txt"
has "1.. f2e3" "open unplayable.txt"

# No closing "]": the message, and the text is read as it is.
sed 's/^ \]$//' saved.txt >nobrace.txt
run "open nobrace.txt"
has "?game file has no matching end brace ']' for '['" "open nobrace.txt"

# Missing, unnamed, a folder.
mkdir folder
run "open missing.txt" "open" "open folder" "save"
has "Unable to open file missing.txt" "open missing.txt"
has "Unable to open file folder" "open folder"
[[ $(grep -c '^?No filename entered$' out.txt) == 2 ]] || fail "open and save without a name"

# Binary and huge files are refused by the set-up, never a crash.
head -c 20000 /dev/urandom >binary.txt
run "open binary.txt" "showmoves"
has "No moves" "open binary.txt"
yes "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 gameoptions [ board" | head -c 8000000 >huge.txt
run "open huge.txt" "showmoves" "d"
has "No moves" "open huge.txt"
has "WHITE to move" "open huge.txt"

# A save that cannot be written says so and leaves nothing behind.
run "save nofolder/game.txt" "save folder"
has "Can't create file nofolder/game.txt" "save into a missing folder"
has "Can't create file folder" "save over a folder"
[[ -d folder && -z $(ls -A folder) ]] || fail "save over a folder left files in it"
ls . | grep -q 'folder\.' && fail "save over a folder left a scratch file"

# A backup write that fails midway leaves the previous backup whole. The
# file size limit (1 KiB) lets the first backups through and stops the one
# that grows past it; the engine ignores the limit's signal, so the write
# fails instead.
moves="d1c2 e8f7 d2d1 f7e8"
for i in $(seq 30); do moves+=" d1d2 e8f7 d2d1 f7e8"; done
printf 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 startpos moves %s\n' "$moves" >long.txt
# The output goes through a pipe, which the limit does not cover.
(
  trap '' XFSZ
  ulimit -f 1
  printf '%s\n' "m d1c2" "m e8f7" "open long.txt" "m d1d2" "save long_saved.txt" quit | timeout 60 "$engine"
) | cat >out.txt
grep -q '^ startpos moves d1c2 e8f7$' backup.txt || fail "the backup after a failed write: $(cat backup.txt)"
has "Can't create file long_saved.txt" "save past the file size limit"
[[ -e long_saved.txt ]] && fail "a failed save left long_saved.txt"
ls . | grep -qE '^(backup|long_saved)\.txt\.' && fail "a failed write left a scratch file"

# A game longer than the redo stack: "start" takes back the 400 moves the
# stack holds and stops there, the first four moves stay; "end" plays the
# 400 again.
moves="d1c2 e8f7 d2d1 f7e8"
for i in $(seq 100); do moves+=" d1d2 e8f7 d2d1 f7e8"; done
printf 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 startpos moves %s\n' "$moves" >longer.txt
run "open longer.txt" "start" "undo" "end" "showmoves" "undo"
has "No moves to undo" "undo with the redo stack full"
grep -q '^200\.\. d2d1 f7e8$' out.txt || fail "showmoves after end of a 404-ply game"
has "  Undid > f7e8" "undo after end of a 404-ply game"
grep -q '^?Illegal' out.txt && fail "the walk through a 404-ply game broke the game text"

((failed)) && exit 1
echo PASS
