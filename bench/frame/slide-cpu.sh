#!/bin/bash
# CPU per frame of single slides rendered headless (all threads of `glimmerkit-tool render`, user + system),
# for comparing two builds in the same minutes on a shared machine.
# Splits SHOW into one-slide shows (as ../shared/perf/per-slide.sh does), then for each chosen slide renders
# FRAMES + 2 frames and 2 frames at W x H from START seconds and prints (CPU of the long run - CPU of the
# short run) / FRAMES, so that loading and the first frame's shader compiles drop out. RUNS runs each,
# alternating between the tools when several are given; prints every run and the median.
# Usage (from the project root): bench/frame/slide-cpu.sh SHOW "SLIDE_INDEXES" TOOL [TOOL...]
#   e.g. bench/frame/slide-cpu.sh assets/shows/showcase/showcase.show "5 10 11" /work/ref/glimmerkit-tool-main \
#        build/release/tools/glimmerkit-tool
# A slide index "every" is the slide with one object of every kind (bench/frame/every-kind-show.py).
# Environment: W, H (1920 x 1080), FPS (10), START (3), FRAMES (20), RUNS (3).
set -eu
show=$(realpath "$1"); slides=$2; shift 2
tools=(); for t in "$@"; do tools+=("$(realpath "$t")"); done
W=${W:-1920}; H=${H:-1080}; FPS=${FPS:-10}; START=${START:-3}; FRAMES=${FRAMES:-20}; RUNS=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
"${tools[0]}" dump "$show" -o "$tmp/split.json" >/dev/null
/usr/bin/python3 - "$tmp" <<'PY'
import copy, json, sys
d = sys.argv[1]; doc = json.load(open(f"{d}/split.json"))
for i, s in enumerate(doc['slideshow']['Slides']):
    one = copy.deepcopy(doc); one['slideshow']['Slides'] = [s]
    json.dump(one, open(f'{d}/slide{i}.json', 'w'))
    print(i, s.get('SlideName', ''), file=open(f'{d}/name{i}', 'w'))
PY
/usr/bin/python3 "$here/every-kind-show.py" "$tmp/split.json" "$tmp/slideevery.json"
echo "every Every kind" > "$tmp/nameevery"
cpu() {  # tool doc frames -> CPU seconds of the render (children's user + system)
  /usr/bin/time -f '%U %S' -o "$tmp/t" "$1" render "$2" --out "$tmp/out.png" --size ${W}x${H} --fps $FPS \
    --start $START --frames "$3" >/dev/null 2>&1
  awk '{print $1 + $2}' "$tmp/t"
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END{print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
for s in $slides; do
  "${tools[0]}" compile "$tmp/slide$s.json" -o "$tmp/slide$s.gkd" >/dev/null
  declare -A runs=()
  for r in $(seq "$RUNS"); do
    for i in "${!tools[@]}"; do
      long=$(cpu "${tools[$i]}" "$tmp/slide$s.gkd" $((FRAMES + 2)))
      short=$(cpu "${tools[$i]}" "$tmp/slide$s.gkd" 2)
      ms=$(awk -v a="$long" -v b="$short" -v n="$FRAMES" 'BEGIN{printf "%.1f", (a - b) * 1000 / n}')
      runs[$i]="${runs[$i]:-} $ms"
    done
  done
  for i in "${!tools[@]}"; do
    printf '%-34s %-28s median %6.1f ms/frame  runs%s\n' "$(cut -d' ' -f2- "$tmp/name$s")" \
      "$(basename "$(dirname "${tools[$i]}")")/$(basename "${tools[$i]}")" "$(echo "${runs[$i]}" | median)" "${runs[$i]}"
  done
  unset runs
done
