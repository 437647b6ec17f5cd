#!/usr/bin/env bash
# The manual pages (man/*.6.in) stay in step with the programs' own help:
# every console command of "?" and of "vorn --help" has an entry under
# COMMANDS of vorn(6), and the options of each program's --help are
# exactly the entries under OPTIONS of its page (the commands of vorn-book
# too). An entry is the line after ".TP"; its first word is the name.
# vorn-book and vorn-serve are looked for beside the engine; the server is
# left out where it was not built.
set -u
engine=$1
bindir=$(dirname "$engine")
mandir=$(cd "$(dirname "$0")/../../man" && pwd)
fail=0

# The names of the entries of one section of a page, sorted.
entries() {  # PAGE SECTION
  awk -v want="$2" '
    /^\.SH / { section = $0; sub(/^\.SH +/, "", section); gsub(/"/, "", section); next }
    section != want { next }
    /^\.TP/ { entry = 1; next }
    entry {
      entry = 0
      line = $0
      sub(/^\.[A-Z]+ +/, "", line)
      gsub(/\\-/, "-", line)
      gsub(/"/, "", line)
      split(line, words, /[ \\]/)
      print words[1]
    }' "$mandir/$1.6.in" | sort -u
}

# The words of a command's output that begin with "--", sorted.
options_of() {  # OUTPUT
  grep -oE -- '--[a-z-]+' <<<"$1" | sort -u
}

# Each name of the first list must be in the second.
expect_within() {  # WHAT NAMES ENTRIES
  local missing
  missing=$(comm -23 <(sort -u <<<"$2") <(sort -u <<<"$3"))
  if [[ -n $missing ]]; then
    echo "FAIL $1: missing from the manual page: $(tr '\n' ' ' <<<"$missing")"
    fail=1
  fi
}

expect_same() {  # WHAT NAMES ENTRIES
  if [[ $2 != "$3" ]]; then
    echo "FAIL $1: the help has [$(tr '\n' ' ' <<<"$2")], the manual page [$(tr '\n' ' ' <<<"$3")]"
    fail=1
  fi
}

# vorn: the console's "?" (the first word of every line that starts with
# one), the commands of --help (the words of its name column, arguments such
# as FILE or a2c3 left out) and its options.
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
help_text=$(cd "$workdir" && printf '?\nquit\n' | "$engine" | sed -n '/^m a2c3 /,/^quit /p')
console=$(awk '/^[^ ]/ { print $1 }' <<<"$help_text")
usage=$("$engine" --help)
usage_commands=$(sed -n '/^Console commands:/,/^Protocol commands:/p' <<<"$usage" |
  awk '/^  [^ ]/ { name = substr($0, 3, 13); gsub(/,/, " ", name); n = split(name, w, " ");
                   for (i = 1; i <= n; ++i) if (w[i] ~ /^([a-z]+|[?])$/) print w[i] }')
protocol=$(sed -n 's/^Protocol commands: //p' <<<"$usage" | tr -d '.' | tr ', ' '\n\n' | sed '/^$/d')
commands=$(entries vorn COMMANDS)
if [[ $(wc -l <<<"$console") -lt 20 ]]; then
  echo "FAIL vorn: no help text from \"?\""
  fail=1
fi
expect_within 'vorn "?"' "$console" "$commands"
expect_within "vorn --help commands" "$usage_commands"$'\n'"$protocol" "$commands"
expect_same "vorn --help options" "$(awk '/^  --/ { print $1 }' <<<"$usage" | sort -u)" "$(entries vorn OPTIONS)"

# vorn-book: its two commands and every option of its usage.
book_usage=$("$bindir/vorn-book" --help)
expect_same "vorn-book commands" "$(awk '{ for (i = 1; i < NF; ++i) if ($i == "vorn-book" && $(i + 1) !~ /^--/) print $(i + 1) }' <<<"$book_usage" | sort -u)" \
  "$(entries vorn-book COMMANDS)"
expect_same "vorn-book options" "$(options_of "$book_usage")" "$(entries vorn-book OPTIONS)"

if [[ -x $bindir/vorn-serve ]]; then
  expect_same "vorn-serve options" "$(options_of "$("$bindir/vorn-serve" --help)")" "$(entries vorn-serve OPTIONS)"
fi

[[ $fail -eq 0 ]] && echo "manual pages: in step with the help texts"
exit $fail
