#!/usr/bin/env bash
# The Debian package that "make deb" built: lintian finds no error in it;
# it lays the programs in /usr/games, their manual pages in section 6, the
# board's page under /usr/share/games/vorn and the documents under
# /usr/share/doc/vorn; and the engine unpacked from it (dpkg-deb -x into a
# scratch root) holds a short conversation of the protocol and counts a
# perft as the built engine does, and the server takes the engine and the
# page unpacked with it. The package's file list and lintian's
# report are left in the folder beside the package.
set -u
source "$(dirname "$0")/../../tools/lib/engine_session.sh"
folder=$(cd "$1" && pwd)
shopt -s nullglob
packages=("$folder"/vorn_*.deb)
if ((${#packages[@]} != 1)); then
  echo "FAIL expected one package in $folder, found ${#packages[@]}"
  exit 1
fi
deb=${packages[0]}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail=0

# Errors fail; the warnings left are shown, and explained in the README.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$folder/lintian.txt" 2>&1; then
  echo "FAIL lintian: $(cat "$folder/lintian.txt")"
  fail=1
fi
cat "$folder/lintian.txt"

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$folder/files.txt"
for path in /usr/games/vorn /usr/games/vorn-book /usr/games/vorn-serve \
  /usr/share/man/man6/vorn.6.gz /usr/share/man/man6/vorn-book.6.gz /usr/share/man/man6/vorn-serve.6.gz \
  /usr/share/games/vorn/web/index.html /usr/share/games/vorn/web/app.js \
  /usr/share/doc/vorn/copyright /usr/share/doc/vorn/README.md.gz; do
  grep -qx -- "$path" "$folder/files.txt" || { echo "FAIL $path is not in the package"; fail=1; }
done
if [[ $(dpkg-deb -f "$deb" Section) != games ]]; then
  echo "FAIL the package is not in the section games"
  fail=1
fi

dpkg-deb -x "$deb" "$root"
engine=$root/usr/games/vorn
version=$(dpkg-deb -f "$deb" Version)
if [[ $("$engine" --version) != "vorn $version" ]]; then
  echo "FAIL the unpacked engine is not version $version: $("$engine" --version)"
  fail=1
fi

# The unpacked server takes the engine beside it and the page of the
# games layout, found from its own folder.
if ! serve_banner "$root/usr/games/vorn-serve" "$root" |
  grep -qF "vorn-serve: engine $root/usr/games/vorn, page $root/usr/share/games/vorn/web,"; then
  echo "FAIL the unpacked server does not take its engine and page: $(cat "$root/serve.err")"
  fail=1
fi

# A client's conversation, each answer awaited in turn, then a perft of
# the start board whose count is the one of tests/perft.tsv.
session_open "$engine" 30 || failure "the unpacked engine shows no board"
trap 'session_cleanup; rm -rf "$root"' EXIT
send uci
expect '^uciok$' || failure "no uciok"
send isready
expect '^readyok$' || failure "no readyok"
send 'position startpos moves f2e3' 'go depth 3'
expect '^bestmove [a-h][1-8]' 30 || failure "no bestmove"
send 'position startpos' 'perft 3'
session_quit 60 || failure "the unpacked engine ended with status $SESSION_STATUS"
if ! grep -qx 'Perft 3 leaf nodes: 22010' "$SESSION_DIR/err"; then
  failure "the perft of the unpacked engine: $(cat "$SESSION_DIR/err")"
fi

[[ $fail -eq 0 ]] && echo "package: $(basename "$deb") accepted, unpacked and running"
exit $fail
