#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for GK_FUZZ_SECONDS (default 60) on its seed
# corpus (tests/fuzz/corpus/<target>). A crash fails the run and leaves the input in build/fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${GK_FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/crashes
for bin in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  seeds=tests/fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus/${name#fuzz_}
  mkdir -p "$work"
  echo "-- $name for ${seconds}s" >&2
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix=build/fuzz/crashes/ \
    -print_final_stats=1 "$work" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 12
done
