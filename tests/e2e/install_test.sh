#!/usr/bin/env bash
# "cmake --install" of the engine's build into a scratch prefix lays the
# programs, their manual pages in section 6 and the documentation, and
# nothing else; the installed programs run from there, and the installed
# server takes the page laid under the prefix, not the one of the source
# tree it was built from.
set -u
source "$(dirname "$0")/../../tools/lib/engine_session.sh"
engine=$1
build=$(dirname "$engine")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail=0
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  echo "FAIL the install: $(cat "$prefix.log")"
  rm -f "$prefix.log"
  exit 1
fi
rm -f "$prefix.log"

expected=(bin/vorn bin/vorn-book share/man/man6/vorn.6 share/man/man6/vorn-book.6
  share/doc/vorn/README.md share/doc/vorn/LICENSE)
served=0
if [[ -x $build/vorn-serve ]]; then
  served=1
  expected+=(bin/vorn-serve share/man/man6/vorn-serve.6)
fi
laid=$(cd "$prefix" && find . -type f ! -path './share/vorn/web/*' | sed 's|^\./||' | sort)
if [[ $laid != "$(printf '%s\n' "${expected[@]}" | sort)" ]]; then
  echo "FAIL the files laid: $(tr '\n' ' ' <<<"$laid")"
  fail=1
fi
for program in vorn vorn-book; do
  [[ -x $prefix/bin/$program ]] || { echo "FAIL $program is not executable"; fail=1; }
done
if [[ $("$prefix/bin/vorn" --version) != "vorn "* ]]; then
  echo "FAIL the installed engine does not run"
  fail=1
fi
if ! grep -q '^\.TH VORN 6 .*"vorn [0-9]' "$prefix/share/man/man6/vorn.6"; then
  echo "FAIL the manual page has no version"
  fail=1
fi

if ((served)); then
  # The page comes with the install where it was built (make web); without
  # it a stand-in folder shows which page the server takes.
  page=$prefix/share/vorn/web
  if [[ -d $(dirname "$0")/../../web/dist ]]; then
    [[ -f $page/index.html && -f $page/app.js && ! -e $page/app.js.map ]] ||
      { echo "FAIL the page was not laid whole"; fail=1; }
  else
    mkdir -p "$page" && echo '<!doctype html>' >"$page/index.html"
  fi
  if ! serve_banner "$prefix/bin/vorn-serve" "$prefix" | grep -qF "vorn-serve: engine $prefix/bin/vorn, page $page,"; then
    echo "FAIL the installed server does not take the installed engine and page: $(cat "$prefix/serve.err")"
    fail=1
  fi
fi

[[ $fail -eq 0 ]] && echo "install: the files laid and running"
exit $fail
