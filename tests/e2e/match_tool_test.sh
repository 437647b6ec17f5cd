#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The match tool (tools/match.py) with the engine against itself and
# against stand-ins that fail: every game counted in the score, the records
# written, the referee's verdict on finished games from set-up positions (a
# side left without a move, the captive carried home in both siege games, a
# repetition and the hundred-move rule) and the legal moves of games that go
# on (among them a captive's hand-over, whose short form ends in a caret),
# each kind of fault counted against the engine that made it, and games
# adjudicated on the scores the engines report: drawn, resigned, and left
# to go on where a bound or a second opinion is missing.
# Arguments: the engine, and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
match="$here/../../tools/match.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail=0
failure() {
  echo "FAIL $*"
  fail=1
}

# A summary line must be there, whole.
has_line() {  # FILE LINE
  grep -qxF -- "$2" "$1" || failure "$1: no line '$2'; it holds: $(cat "$1")"
}

TOWER='Tower { d4 e4 d5 e5 } Breached { d4 } WinSquaresWhite { a4 } WinSquaresBlack { h5 }'

# The verdict on a game text: game type | game text | verdict.
while IFS='|' read -r game text expected; do
  got=$(python3 "$match" verdict -referee "$engine" -variant "$game" "$text" 2>&1)
  [[ $got == "$expected" ]] || failure "verdict, $game, $text: '$got', expected '$expected'"
done <<EOF
magician|8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1 startpos moves e2e5 h5h4|playing none: * {53 legal moves}
rescuegeneral|k7/8/8/8/8/4n3/4WA2/4K3 w 0 1 e2|playing none: * {20 legal moves}
magician|8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1 startpos moves e2e5 h5h4 e5f6|nomoves white: 1-0 {BLACK can't move}
magician|8/8/8/8/8/2k5/1A6/J7 w 0 1 startpos moves b2c3|leader white: 1-0 {BLACK has no leader left}
rescuegeneral|6F1/1k6/8/8/8/6H1/M1G5/1S6 w 0 1 a2 $TOWER startpos moves a2a3 b7b4 a3a4|captive white: 1-0 {WHITE carried the captive home}
rescuevorn|8/8/2k1I3/8/2M5/4F3/8/8 w 0 1 - 1 - 1 startpos moves c4c6 c6b6 e3d5 b6a7 d5c6|nomoves white: 1-0 {BLACK can't move}
magician|8/a2w4/8/8/6J1/8/3k4/8 b 1 1 startpos moves a7a6 g4h5 a6a7 h5g4 a7a6 g4h5 a6a7 h5g4|draw none: 1/2-1/2 {three move repetition}
magician|5a2/8/2f1n3/2a5/8/8/8/3J4 w 97 1 startpos moves d1d2 c6c7 d2d3|draw none: 1/2-1/2 {100 moves and no captures}
magician|8/8/8/8/8/8/8/8 w 0 1|invalid none: * {the referee refused the game text}
EOF

# A short match from random openings, two games at once: each game is
# scored, has its record in the PGN text and its game file, which the
# engine opens again.
python3 "$match" -engine cmd="$engine" name=one -engine cmd="$engine" name=two -each st=0.01 -games 4 -j 2 \
  -random-plies 6 -pgn games.pgn -records records >short.txt 2>&1 || failure "short match: exit status $?"
played=$(grep -cE '^Game [0-9]+ \(' short.txt)
[[ $played -eq 4 ]] || failure "short match: $played games reported, expected 4: $(cat short.txt)"
score=$(grep -E '^Score of one vs two: ' short.txt | tail -n 1)
[[ $score =~ :\ ([0-9]+)\ -\ ([0-9]+)\ -\ ([0-9]+)\ .*\]\ 4$ ]] &&
  (( BASH_REMATCH[1] + BASH_REMATCH[2] + BASH_REMATCH[3] == 4 )) || failure "short match: score line '$score'"
grep -q '^Elo difference: .* (95 %, pentanomial)' short.txt || failure "short match: no Elo line: $(cat short.txt)"
[[ $(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]$' games.pgn) -eq 4 ]] || failure "short match: results in the PGN"
[[ $(grep -c '^\[Termination "..*"\]$' games.pgn) -eq 4 ]] || failure "short match: reasons in the PGN"
[[ $(ls records | wc -l) -eq 4 ]] || failure "short match: $(ls records | wc -l) game files, expected 4"
for f in records/*; do
  opened=$(printf 'open %s\nshowmoves\nquit\n' "$f" | "$engine" 2>&1)
  grep -q -e 'Unable to open' -e 'Illegal move' <<<"$opened" && failure "short match: $f does not open"
done

# Games from set-up openings one move from their end, a siege game and a
# magician game in turn: both colours of each win with that move, so each
# engine wins one game of each pair.
cat >openings.txt <<EOF
# the captive one step from home; then a mate in one
6F1/1k6/8/8/8/6H1/M1G5/1S6 w 0 1 a2 $TOWER startpos moves a2a3 b7b4
8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1 startpos moves e2e5 h5h4
EOF
python3 "$match" -engine cmd="$engine" name=one -engine cmd="$engine" name=two -each st=0.02 -games 4 \
  -variant rescuegeneral,magician -openings openings.txt -pgn setups.pgn >setups.txt 2>&1 ||
  failure "set-up openings: exit status $?"
has_line setups.txt "Score of one vs two: 2 - 2 - 0  [0.500] 4"
has_line setups.txt "Ends: BLACK can't move 2, WHITE carried the captive home 2"
[[ $(grep -c '^\[GameText ".* a2a3 b7b4 a3a4"\]$' setups.pgn) -eq 2 ]] || failure "set-up openings: the siege win"

# Stand-ins that fail as an engine may: a crash at the first "go", a "go"
# left unanswered, an illegal move, an answer that comes after the clock
# ran out. Each game is lost by the stand-in, and the fault is its own.
cat >stand_in.py <<'EOF'
import sys, time
fault = sys.argv[1]
for line in sys.stdin:
    word = line.split()[0] if line.split() else ""
    if word == "uci":
        print("uciok", flush=True)
    elif word == "isready":
        print("readyok", flush=True)
    elif word == "quit":
        break
    elif word == "go":
        if fault == "crash":
            sys.exit(3)
        if fault == "illegal":
            print("bestmove a1a1 ponder (none)", flush=True)
        if fault == "time":
            time.sleep(0.3)
            print("bestmove a1a1 ponder (none)", flush=True)
EOF
# fault | the stand-in's limits | the fault's word in the summary
while IFS='|' read -r fault limits word; do
  python3 "$match" -engine cmd="$engine" name=vorn st=0.01 -engine cmd="python3 stand_in.py $fault" name=stand-in \
    $limits -games 2 -j 2 -answer-margin 300 >"$fault.txt" 2>&1 || failure "$fault: exit status $?"
  has_line "$fault.txt" "Score of vorn vs stand-in: 2 - 0 - 0  [1.000] 2"
  has_line "$fault.txt" "Faults of stand-in: $word"
  has_line "$fault.txt" "Faults of vorn: time 0, illegal 0, crash 0, no answer 0"
done <<EOF
crash|st=0.01|time 0, illegal 0, crash 2, no answer 0
hang|st=0.01|time 0, illegal 0, crash 0, no answer 2
illegal|st=0.01|time 0, illegal 2, crash 0, no answer 0
time|tc=0.1+0|time 2, illegal 0, crash 0, no answer 0
EOF

# Adjudication on the engines' own scores: each engine with the score it
# reports last before each move replaced by a fixed one. Four random plies
# open each game, so the engines play from ply 5 on.
cat >scored.py <<'EOF'
import subprocess, sys
score, command = " ".join(sys.argv[1:3]), sys.argv[3:]
engine = subprocess.Popen(command, stdin=sys.stdin, stdout=subprocess.PIPE, text=True)
for line in engine.stdout:
    if line.startswith("bestmove"):
        print("info depth 1 score " + score + " nodes 1 pv", flush=True)
    print(line, end="", flush=True)
EOF
# Each game of a PGN file as its plies and its end, in sorted order.
game_ends() {  # FILE
  python3 - "$1" <<'EOF'
import re, sys
games = re.findall(r'\[Termination "(.*)"\]\n\[GameText ".*startpos moves(.*)"\]', open(sys.argv[1]).read())
print("; ".join(sorted(f"{len(moves.split())} {end}" for end, moves in games)))
EOF
}
# the scores of one and two | adjudication | score | ends | each game's plies and end
case=0
while IFS='|' read -r score_one score_two adjudication score ends games; do
  case=$((case + 1))
  python3 "$match" -engine cmd="python3 scored.py $score_one $engine" name=one \
    -engine cmd="python3 scored.py $score_two $engine" name=two -each depth=1 -games 2 -j 2 -random-plies 4 \
    -max-plies 20 $adjudication -pgn "adjudicated$case.pgn" >"adjudicated$case.txt" 2>&1 ||
    failure "$adjudication: exit status $?"
  has_line "adjudicated$case.txt" "Score of one vs two: $score"
  has_line "adjudicated$case.txt" "Ends: $ends"
  got=$(game_ends "adjudicated$case.pgn")
  [[ $got == "$games" ]] || failure "$score_one, $score_two, $adjudication: games '$got', expected '$games'"
done <<EOF
cs 5|cp -5|-draw movenumber=10 movecount=3 score=10|0 - 0 - 2  [0.500] 2|adjudication: draw 2|20 adjudication: draw; 20 adjudication: draw
cs 5|cs -11|-draw movenumber=10 movecount=3 score=10|0 - 0 - 2  [0.500] 2|ply limit 2|24 ply limit; 24 ply limit
cs 0|cs -2000|-resign movecount=3 score=1000|2 - 0 - 0  [1.000] 2|BLACK resigns by adjudication 1, WHITE resigns by adjudication 1|10 BLACK resigns by adjudication; 9 WHITE resigns by adjudication
cs 0|cs -2000|-resign movecount=3 score=1000 twosided=true|0 - 0 - 2  [0.500] 2|ply limit 2|24 ply limit; 24 ply limit
mate 3|mate -2|-resign movecount=3 score=1000 twosided=true|2 - 0 - 0  [1.000] 2|BLACK resigns by adjudication 1, WHITE resigns by adjudication 1|10 BLACK resigns by adjudication; 10 WHITE resigns by adjudication
EOF

[[ $fail -eq 0 ]] && echo "match tool: every check passed"
exit $fail
