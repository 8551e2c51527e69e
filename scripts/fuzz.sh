#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every one it finds (build/<preset>/tests/fuzz/fuzz_*)
# for GK_FUZZ_SECONDS (default 60) each on its seed corpus (tests/fuzz/corpus/<target>), GK_FUZZ_JOBS
# (default 2) targets at a time. A crash fails the run and leaves the input in build/<preset>/crashes.
# GK_FUZZ_PRESET picks the build (default fuzz; CI uses its sanitizer build, which has the targets too).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${GK_FUZZ_SECONDS:-60}
jobs=${GK_FUZZ_JOBS:-2}
preset=${GK_FUZZ_PRESET:-fuzz}
build=build/$preset
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
mkdir -p "$build/crashes" "$build/fuzz-logs"

# Fuzzers still running when this script ends (a failure, an interrupt) are stopped with it.
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

fuzz() {  # fuzz TARGET_BINARY: runs it, its output in build/<preset>/fuzz-logs/<target>.log
  local bin=$1 name seeds work
  name=$(basename "$bin")
  seeds=tests/fuzz/corpus/${name#fuzz_}
  work=$build/corpus/${name#fuzz_}
  mkdir -p "$work"
  exec "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$build/crashes/${name#fuzz_}-" \
    -print_final_stats=1 "$work" $([ -d "$seeds" ] && echo "$seeds") >"$build/fuzz-logs/$name.log" 2>&1
}

targets=()
for bin in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] && targets+=("$bin")
done
((${#targets[@]})) || { echo "no fuzz targets in $build/tests/fuzz" >&2; exit 1; }
echo "-- ${#targets[@]} targets, ${seconds}s each, $jobs at a time" >&2

# Each target runs as long as the others: waiting for the oldest keeps `jobs` of them running.
failed=()
report() {  # report INDEX: waits for that target and shows the end of its output
  local name
  name=$(basename "${targets[$1]}")
  wait "${pids[$1]}" || failed+=("$name")
  echo "-- $name" >&2
  tail -n 12 "$build/fuzz-logs/$name.log" >&2
}
for i in "${!targets[@]}"; do
  ((i >= jobs)) && report $((i - jobs))
  fuzz "${targets[$i]}" &
  pids+=($!)
done
for ((i = ${#targets[@]} - jobs; i < ${#targets[@]}; ++i)); do
  ((i >= 0)) && report "$i"
done
if ((${#failed[@]})); then
  echo "== fuzz targets that failed: ${failed[*]} (inputs in $build/crashes, logs in $build/fuzz-logs)" >&2
  exit 1
fi
