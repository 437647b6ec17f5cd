#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds from its corpus:
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is fuzz_fen, fuzz_commands, fuzz_gamefile or fuzz_book, built by
# "make fuzz" into build-fuzz/. The inputs the run finds go to
# build-fuzz/corpus/TARGET/ (fuzz/corpus/TARGET/ is only read), what fails
# to build-fuzz/artifacts/TARGET/; the status is not 0 after any crash,
# hang (an input running longer than 10 seconds) or sanitizer report.
# The targets work in a scratch folder of their own, so every path is
# given whole.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1 seconds=$2
shift 2
work=$root/build-fuzz/corpus/$target
artifacts=$root/build-fuzz/artifacts/$target
mkdir -p "$work" "$artifacts"
dict=()
[[ -f $root/fuzz/$target.dict ]] && dict=(-dict="$root/fuzz/$target.dict")
exec "$root/build-fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${dict[@]}" "$@" "$work" "$root/fuzz/corpus/$target"
