#!/usr/bin/env bash
# Prints the output of the tests that failed in the last ctest run of a build folder, so that the end of
# a CI log says why they failed, not only which.
# Usage: scripts/show-failures.sh build/debug
set -uo pipefail
build=${1:?usage: show-failures.sh BUILD_DIR}
failed="$build/Testing/Temporary/LastTestsFailed.log"
log="$build/Testing/Temporary/LastTest.log"
[ -s "$failed" ] && [ -f "$log" ] || exit 0
echo "== output of the failed tests (last attempt)"
cut -d: -f2- "$failed" | while IFS= read -r name; do
    echo "---- $name"
    # The last section of this test in the log, from its output to its verdict; long outputs keep their end.
    awk -v name="$name" '
        $0 ~ ("^[0-9]+/[0-9]+ Test: " name "$") { keep = 1; text = ""; next }
        keep { text = text $0 "\n" }
        keep && /^Test (Passed|Failed)/ { keep = 0; last = text }
        END { printf "%s", (last != "" ? last : text) }
    ' "$log" | tail -n 80
done
