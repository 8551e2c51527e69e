#!/usr/bin/env bash
# Checks the include graph of src/ against the layers: a file includes only its own layer and the layers below
# it. platform <- document <- params <- scene <- particles | effects | objects3d | sound <- player <- app
# (the four object layers do not include each other). Lists every include that points the wrong way.
set -uo pipefail
cd "$(dirname "$0")/.."
python3 - <<'PY'
import pathlib, re, sys
rank = {"platform": 0, "document": 1, "params": 2, "scene": 3,
        "particles": 4, "effects": 4, "objects3d": 4, "sound": 4, "player": 5, "app": 6}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
bad = []
for path in sorted(pathlib.Path("src").rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    layer = path.parts[1]
    if layer not in rank:
        continue
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        target = m.group(1).split("/")[0]
        if target not in rank or target == layer:
            continue
        if rank[target] >= rank[layer]:
            bad.append(f"{path}:{number}: {layer} includes {m.group(1)} ({target} is not below {layer})")
for b in bad:
    print(b, file=sys.stderr)
if bad:
    print(f"check-layers: {len(bad)} include(s) against the layers", file=sys.stderr)
    sys.exit(1)
print("check-layers: every include points down the layers")
PY
