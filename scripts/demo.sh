#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and plays the demo show: in a window when
# a display is there, otherwise rendered to demo.mp4 with its music (or PNG frames when ffmpeg is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
tool=build/release/tools/glimmerkit-tool
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
  exec "$tool" play --demo
fi
out=${DEMO_OUT:-demo.mp4}
seconds=${DEMO_SECONDS:-80}  # the whole tour; a shorter render shows its first slides
echo "No display: rendering the demo show ($seconds s) to $out" >&2
audio=()
case "$out" in *.mp4 | *.webm) audio=(--audio "${out%.*}.wav") ;; esac
exec "$tool" render --demo --size 1280x720 --fps 24 --seconds "$seconds" "${audio[@]}" --out "$out"
