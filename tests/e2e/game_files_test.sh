#!/usr/bin/env bash
# Game files: "save" then "open" restores the moves and every setting; a
# file without settings, with a broken move, without the closing "]",
# missing, a folder, binary, or with a FEN the reader refuses, each gets
# its message and leaves the game to the start board or as it was; a name
# that is no regular file (a FIFO, a device, a link to one) or a file
# larger than any game is not read, at once, and the game stays; "save"
# into a missing folder, over a folder, a FIFO, a device, a link to no
# file or a file its user may not write fails with its message and leaves
# nothing behind, and "save" through a symbolic link replaces the file it
# points to and keeps the link; a save or backup whose write fails midway
# (a file size limit) stays the previous one, whole, and the engine goes
# on; writers killed in the middle of saves leave nothing that the next
# save does not remove.
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"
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
magician=wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW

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

# A binary file is refused by the set-up, never a crash.
head -c 20000 /dev/urandom >binary.txt
run "open binary.txt" "showmoves"
has "No moves" "open binary.txt"

# Names that are no regular file, and files larger than any game: a FIFO
# (whose open would wait for a writer), a link to an endless device, a
# device, a file of 2 MiB (sparse: only its length counts) and a whole
# game followed by blanks past the bound of 1 MiB. None is read, none
# holds the engine (each run has a few seconds), and the game stays.
make_special_files .
specials=("${SPECIAL_FILES[@]}")
{ printf '%s w 0 1 startpos moves f2e3\n' "$magician"; head -c 1100000 /dev/zero | tr '\0' ' '; } >padded.txt
opens=()
for name in "${specials[@]}" large.txt padded.txt; do opens+=("open $name"); done
printf '%s\n' "m d1c2" "${opens[@]}" "showmoves" "isready" quit | timeout 10 "$engine" >out.txt 2>err.txt ||
  fail "open of a name that is no game file held the engine: $(tail -n 3 out.txt)"
for name in "${specials[@]}"; do
  has "Unable to open file $name: not a regular file" "open $name"
done
for name in large.txt padded.txt; do
  has "Unable to open file $name: larger than 1048576 bytes, too large for a game file" "open $name"
done
has "1.. d1c2" "the opens that were refused"
grep -q '^1\.\. f2e3' out.txt && fail "a game file larger than the bound was read"
has "readyok" "the opens that were refused"

# "save" refuses a name that exists and is no regular file, and a link to
# no file (as cp does: what it would create is not what was named); each
# stays as it was.
ln -s nowhere.txt dangling.txt
saves=()
for name in "${specials[@]}" dangling.txt; do saves+=("save $name"); done
printf '%s\n' "${saves[@]}" "isready" quit | timeout 10 "$engine" >out.txt 2>err.txt ||
  fail "save onto a name that is no regular file held the engine"
for name in "${specials[@]}"; do
  has "Can't create file $name: not a regular file" "save $name"
done
has "Can't create file dangling.txt: a symbolic link to no file" "save dangling.txt"
grep -q '^Saved game to' out.txt && fail "a refused save said it saved: $(grep '^Saved' out.txt)"
[[ -p fifo ]] || fail "save fifo replaced the FIFO"
for name in "${specials[@]:1}"; do
  [[ -L $name && -c $name ]] || fail "save $name replaced the link or the device"
done
[[ -L dangling.txt && ! -e nowhere.txt ]] || fail "save dangling.txt replaced the link or created its file"

# A file its user may not write is not replaced (root may write anything).
if ((EUID != 0)); then
  printf 'keep\n' >readonly.txt
  chmod 444 readonly.txt
  run "save readonly.txt"
  has "Can't create file readonly.txt: no permission to write it" "save readonly.txt"
  [[ $(cat readonly.txt) == keep ]] || fail "save readonly.txt replaced the file"
fi

# Through a symbolic link the file it points to is replaced, with its
# permissions, and the link stays; the scratch file is made beside the
# file, in its own folder.
mkdir elsewhere
printf 'old\n' >elsewhere/game.txt
chmod 640 elsewhere/game.txt
ln -s elsewhere/game.txt linked.txt
run "m d1c2" "save linked.txt" "open linked.txt" "showmoves"
has "Saved game to linked.txt" "save linked.txt"
has "1.. d1c2" "open linked.txt"
[[ -L linked.txt ]] || fail "save linked.txt replaced the link"
grep -q '^ startpos moves d1c2$' elsewhere/game.txt || fail "save linked.txt: $(cat elsewhere/game.txt)"
[[ $(stat -c %a elsewhere/game.txt) == 640 ]] || fail "save linked.txt changed the permissions"
[[ $(ls -A elsewhere) == game.txt ]] || fail "save linked.txt left files: $(ls -A elsewhere)"

# A save that cannot be written says so and leaves nothing behind.
run "save nofolder/game.txt" "save folder"
has "Can't create file nofolder/game.txt" "save into a missing folder"
has "Can't create file folder" "save over a folder"
[[ -d folder && -z $(ls -A folder) ]] || fail "save over a folder left files in it"
ls . | grep -q 'folder\.' && fail "save over a folder left a scratch file"

# A backup write that fails midway leaves the previous backup whole. The
# file size limit (1 KiB) lets the first backups through and stops the one
# that grows past it; the engine ignores the limit's signal, so the write
# fails as on a full disk and the engine goes on.
moves="d1c2 e8f7 d2d1 f7e8"
for i in $(seq 30); do moves+=" d1d2 e8f7 d2d1 f7e8"; done
printf 'wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 startpos moves %s\n' "$moves" >long.txt
# The output goes through a pipe, which the limit does not cover.
(
  ulimit -f 1
  printf '%s\n' "m d1c2" "m e8f7" "open long.txt" "m d1d2" "save long_saved.txt" isready quit |
    timeout 60 "$engine"
  echo "exit status $?"
) | cat >out.txt
has "readyok" "a write past the file size limit"
has "exit status 0" "a write past the file size limit"
grep -q '^Saved game to' out.txt && fail "a save past the file size limit said it saved"
grep -q '^ startpos moves d1c2 e8f7$' backup.txt || fail "the backup after a failed write: $(cat backup.txt)"
has "Can't create file long_saved.txt" "save past the file size limit"
[[ -e long_saved.txt ]] && fail "a failed save left long_saved.txt"
ls . | grep -qE '^(backup|long_saved)\.txt\.' && fail "a failed write left a scratch file"

# Writers killed at random moments of a run of saves: the next save of the
# name leaves nothing beside the game file.
mkdir killed
(
  cd killed || exit 1
  for round in $(seq 20); do
    { printf 'open ../long.txt\n'; printf 'save game.txt\n%.0s' $(seq 2000); } | "$engine" >/dev/null 2>&1 &
    sleep "$(printf '0.%02d' $((RANDOM % 40 + 2)))"
    kill -KILL $! 2>/dev/null
    wait $!
  done
  printf '%s\n' "open ../long.txt" "save game.txt" quit | timeout 60 "$engine" >/dev/null 2>&1
) 2>/dev/null  # the shell's notes of the kills
[[ $(ls -A killed) == game.txt ]] || fail "killed saves left files behind: $(ls -A killed | head -n 5)"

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
