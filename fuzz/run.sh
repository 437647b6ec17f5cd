#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds from its corpus:
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is fuzz_fen, fuzz_commands, fuzz_gamefile or fuzz_book, built by
# "make fuzz" into build-sanitize/. The inputs the run finds go to
# build-sanitize/corpus/TARGET/ (fuzz/corpus/TARGET/ is only read), what
# fails to build-sanitize/artifacts/TARGET/; the status is not 0 after any
# crash, hang (an input running longer than 10 seconds) or sanitizer report.
# The targets work in a scratch folder of their own, so every path is
# given whole.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1 seconds=$2
shift 2
work=$root/build-sanitize/corpus/$target
artifacts=$root/build-sanitize/artifacts/$target
mkdir -p "$work" "$artifacts"
dict=()
[[ -f $root/fuzz/$target.dict ]] && dict=(-dict="$root/fuzz/$target.dict")
exec "$root/build-sanitize/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${dict[@]}" "$@" "$work" "$root/fuzz/corpus/$target"
