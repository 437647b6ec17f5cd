#!/usr/bin/env bash
# Whole console games, one of every game type, played to their end at low
# depth limits: the computer ("g") alternates with moves typed at the
# console ("m", the reply the computer expected), and one game has the
# computer play both sides in computer-against-computer mode. After every
# move the backup file holds the game so far; at the end "g" is refused,
# and "open" of the backup restores the same game text and settings (saved
# again, the file is the same).
set -u
here=$(dirname "$0")
source "$here/../../tools/lib/engine_session.sh"
engine=$1
slow=$(session_slow_factor "$engine" "${2:-}")
fail() {
  echo "FAIL: $*"
  exit 1
}

session_open "$engine" $((10 * slow))

# The move words of the game text in the backup file.
backup_moves() { sed -n 's/^ startpos moves *//p' "$SESSION_DIR/backup.txt"; }

# Whether the backup holds the moves played so far: the game text writes a
# promotion or demotion with the letter of the type it makes, "bestmove"
# without it, so the squares are compared.
backup_holds() {  # MOVE...
  local saved
  read -r -a saved <<<"$(backup_moves)"
  ((${#saved[@]} == $#)) || return 1
  local i=0 m
  for m in "$@"; do
    [[ ${saved[i]:0:4} == "${m:0:4}" ]] || return 1
    i=$((i + 1))
  done
}

play_game() {  # TYPE COMPUTER_BOTH_SIDES
  local type=$1 both=$2 moves=() ply=0 result= move
  send "new $type"
  expect "^Game is currently set to '$type'" $((5 * slow)) || fail "$type: new"
  send "skill 1" "skillb 1" "mt 180" "msglevel 0"
  ((both)) && send "cc"
  while ((ply < 600)); do
    if ((both || ply % 2 == 0)) || [[ -z $PONDER || $PONDER == "(none)" ]]; then
      send g
      expect '^bestmove ' $((10 * slow)) || fail "$type: no bestmove at ply $ply"
      move=$BEST
      expect '^  (WHITE|BLACK) moves |^Game is (over|a draw)' $((10 * slow)) || fail "$type: no result at ply $ply"
    else
      move=$PONDER
      PONDER=
      send "m $move"
      expect '^ok, moved |^Game is (over|a draw)|^Invalid Move' $((10 * slow)) || fail "$type: no answer to m $move"
      [[ $LINE == "Invalid Move"* ]] && fail "$type: the expected reply $move is no legal move"
    fi
    moves+=("$move")
    ply=$((ply + 1))
    backup_holds "${moves[@]}" || fail "$type: backup after ply $ply: $(backup_moves)"
    if [[ $LINE == Game* ]]; then
      result=$LINE
      break
    fi
  done
  [[ -n $result ]] || fail "$type: no end after $ply plies"
  echo "$type: $ply plies, $result"

  # A finished game takes no further computer move (a draw by repetition
  # or by the fifty-move count may be played on, so only a won game).
  if [[ $result == "Game is over"* ]]; then
    send g
    expect "can't move, game is over|^Game is over" $((5 * slow)) || fail "$type: g after the end"
  fi
  ((both)) && send "cc off"

  cp "$SESSION_DIR/backup.txt" "$SESSION_DIR/finished.txt"
  send "new basic" "skill 0" "skillb 0" "mt 3" "msglevel 1" "open finished.txt" "save reopened.txt"
  expect '^Saved game to reopened.txt' $((5 * slow)) || fail "$type: save after open"
  cmp -s "$SESSION_DIR/finished.txt" "$SESSION_DIR/reopened.txt" ||
    fail "$type: the reopened game differs: $(diff "$SESSION_DIR/finished.txt" "$SESSION_DIR/reopened.txt")"
}

play_game basic 0
play_game magician 0
play_game powermagician 1
play_game rescuegeneral 0
play_game rescuevorn 0

# After the computer's console move "showmoves" counts it, and a client's
# "go" searches the loop's position, whose states counting the moves must
# leave alive (the sanitizer builds see any read of freed states).
send "new magician" "skill 1" "mt 180" "msglevel 0" g
expect '^  (WHITE|BLACK) moves ' $((10 * slow)) || fail "first console move"
first=$BEST
send g
expect '^  (WHITE|BLACK) moves ' $((10 * slow)) || fail "second console move"
send showmoves
expect "^1\\.\\. ${first:0:4} ${BEST:0:4}" $((5 * slow)) || fail "showmoves after the console moves: $LINE"
send "go depth 2"
expect '^bestmove ' $((10 * slow)) || fail "go after the console move"
[[ $BEST != "(none)" ]] || fail "go after the console move: no move"
session_quit $((10 * slow)) || fail "quit"
echo PASS
