#!/bin/bash
# Profiles the saver's frame: the side-by-side show (four W x H pictures with pan/zoom and fades, made by
# ../shared/perf/make-show.py) played full screen by `glimmerkit /s` on a private Xvfb, recorded with
# `perf record -g` for SECS seconds after WARM seconds of start-up. Prints the top of `perf report`
# (shared objects, then symbols). Extra environment (LP_PERF=..., GALLIUM_DRIVER=...) passes through.
# Usage (from the project root): bench/frame/profile-saver.sh [TOOLS_DIR] [PERF_DATA]
# Needs: perf, xvfb, python3-pil, python3-numpy.
set -eu
perfdir=$(cd "$(dirname "$0")/../../../shared/perf" 2>/dev/null && pwd || echo /work/shared/perf)
tools=$(cd "${1:-build/release/tools}" && pwd)
data=${2:-$PWD/perf-saver.data}
W=${W:-1920}; H=${H:-1080}; SECS=${SECS:-10}; WARM=${WARM:-6}
tmp=$(mktemp -d); xpid=
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
/usr/bin/python3 "$perfdir/make-show.py" "$tmp" "$W" "$H"
"$tools/glimmerkit-tool" compile "$tmp/show.json" -o "$tmp/show.gkd" >/dev/null
"$tools/glimmerkit-tool" pack "$tmp/show.gkd" -o "$tmp/saver" >/dev/null
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/bus}
for n in $(seq 230 260); do [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 ${W}x${H}x24 >/dev/null 2>&1 & xpid=$!; export DISPLAY=:$n; sleep 2
"$tmp/saver" /s >/dev/null 2>&1 & pid=$!
sleep "$WARM"
perf record -q -g -p $pid -o "$data" -- sleep "$SECS" >/dev/null 2>&1 || true
kill $pid; wait $pid 2>/dev/null || true
perf report -i "$data" --no-children --sort dso --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | head -12
perf report -i "$data" --no-children --sort sym --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | head -25
