#!/usr/bin/env bash
# "divide N" lists each legal move with the leaf count of the N - 1 plies
# after it, then the total. For positions of every game type: the total is
# the sum of the lines and the perft count of depth N, there is one line
# per legal move (perft 1), and each move, played with "m" as it is
# written, leaves a position whose perft N - 1 is its line's count, so the
# move text names the move that was counted.
set -u
engine=$1
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

fail=0
move_line='^([a-h][1-8][a-h][1-8][a-z]?): ([0-9]+)$'

check() {  # NAME SETUP-LINES DEPTH
  local name=$1 setup=$2 depth=$3
  printf '%sdivide %s\nperft %s\nperft 1\nquit\n' "$setup" "$depth" "$depth" |
    timeout 120 "$engine" >stdout 2>stderr
  local total listed=0 sum=0 moves=() counts=()
  while IFS= read -r line; do
    if [[ $line =~ $move_line ]]; then
      moves+=("${BASH_REMATCH[1]}")
      counts+=("${BASH_REMATCH[2]}")
      sum=$((sum + BASH_REMATCH[2]))
      listed=$((listed + 1))
    fi
  done <stdout
  total=$(sed -n 's/^Total: //p' stdout)
  mapfile -t perft < <(sed -n 's/^Perft [0-9]* leaf nodes: //p' stderr)
  if [[ ${#perft[@]} -ne 2 || -z $total ]]; then
    echo "FAIL $name: no total or perft counts"
    fail=1
    return
  fi
  [[ $total -eq $sum ]] || { echo "FAIL $name: total $total, lines sum to $sum"; fail=1; }
  [[ $total -eq ${perft[0]} ]] || { echo "FAIL $name: total $total, perft $depth ${perft[0]}"; fail=1; }
  [[ $listed -eq ${perft[1]} ]] || { echo "FAIL $name: $listed lines, ${perft[1]} legal moves"; fail=1; }

  # Each move in turn, then its count one ply shallower, then back.
  local replay=$setup i
  for i in "${!moves[@]}"; do
    replay+="m ${moves[i]}"$'\n'"perft $((depth - 1))"$'\nundo\n'
  done
  printf '%squit\n' "$replay" | timeout 120 "$engine" >stdout 2>stderr
  mapfile -t perft < <(sed -n 's/^Perft [0-9]* leaf nodes: //p' stderr)
  for i in "${!moves[@]}"; do
    if [[ ${perft[i]:-none} != "${counts[i]}" ]]; then
      echo "FAIL $name: ${moves[i]} is listed with ${counts[i]}, counts ${perft[i]:-none} when played"
      fail=1
    fi
  done
}

for game in basic magician powermagician rescuegeneral rescuevorn; do
  check "$game start" "new $game"$'\n' 3
done
# Promotions into the base, captures, demotions and tower breaches, and a
# side with a single leader in check.
check "magician middle game" $'sp 1f1k4/2m5/2ww4/1wansW2/4AW2/2A1W3/3MFSK1/8 b 0 25\n' 3
check "single leader in check" $'sp 8/1k6/3m4/3asA2/8/4f3/3SM1K1/8 w 0 33\n' 3
check "tower breach" $'new rescuegeneral\nsp k7/8/8/8/2H5/8/8/7K w 0 1\n' 3
check "depth one" $'new basic\n' 1

# The depth has the bound of perft; a refused depth counts nothing.
printf 'divide 0\ndivide 65\ndivide x\nquit\n' | timeout 60 "$engine" >stdout 2>stderr
if [[ $(grep -c '^Divide depth must be a number from 1 to 64$' stdout) -ne 3 ]] || grep -q '^Total: ' stdout; then
  echo "FAIL bad depths: not refused"
  fail=1
fi

[[ $fail -eq 0 ]] && echo "divide: every count as expected"
exit $fail
