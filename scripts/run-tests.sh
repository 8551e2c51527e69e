#!/usr/bin/env bash
# Runs the tests of a build preset once: `scripts/run-tests.sh PRESET [ctest options]`.
#
# A failed test fails the run; nothing is retried silently. The one exception is the end-to-end tests
# (label e2e: real X servers, compositors and the saver, at the mercy of a busy machine): when they are
# all that failed, they are run once more, and the log names each one and shows why it failed the first
# time, so a test that passes only on its second try is seen and can be fixed. A test after which
# LeakSanitizer's own tracer crashed gets the same named second run. GK_E2E_RETRY=0 turns the second run off.
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: run-tests.sh PRESET [ctest options]}
shift
build=build/$preset
temp=$build/Testing/Temporary

ctest --preset "$preset" "$@" && exit 0
[ -s "$temp/LastTestsFailed.log" ] || exit 1  # ctest itself failed: nothing to retry

failed=$(cut -d: -f2- "$temp/LastTestsFailed.log")
# Listing the end-to-end tests is a ctest run of its own, which rewrites the logs of the last run.
cp "$temp/LastTest.log" "$temp/FirstAttempt.log"
cp "$temp/LastTestsFailed.log" "$temp/FirstAttemptFailed.log"
e2e=$(ctest --preset "$preset" -N -L e2e | sed -n 's/^ *Test *#[0-9]*: //p')
cp "$temp/FirstAttempt.log" "$temp/LastTest.log"
cp "$temp/FirstAttemptFailed.log" "$temp/LastTestsFailed.log"
# LeakSanitizer's own tracer sometimes crashes at exit while the GL driver's threads wind down ("LeakSanitizer
# has encountered a fatal error"): the test itself passed, the leak check could not run. Those get the same
# one named second run.
tracer=$(awk '/^[0-9]+\/[0-9]+ Testing: /{sub(/^[0-9]+\/[0-9]+ Testing: /, ""); name=$0}
              /LeakSanitizer has encountered a fatal error/{print name}' "$temp/FirstAttempt.log" | sort -u)
others=$(grep -vxF -f <(printf '%s\n' "$e2e" "$tracer") <<<"$failed" || true)
if [ -n "$others" ] || [ "${GK_E2E_RETRY:-1}" = 0 ]; then
  bash scripts/show-failures.sh "$build"
  exit 1
fi

echo "== tests that failed on their first run (they run once more below):"
[ -n "$tracer" ] && echo "   (LeakSanitizer's tracer crashed after these passed: $(tr '\n' ' ' <<<"$tracer"))"
sed 's/^/   /' <<<"$failed"
bash scripts/show-failures.sh "$build"
if ctest --preset "$preset" --rerun-failed; then
  echo "== these tests failed on their first run and passed on the second (why: above):"
  sed 's/^/   RETRIED /' <<<"$failed"
  exit 0
fi
bash scripts/show-failures.sh "$build"
exit 1
