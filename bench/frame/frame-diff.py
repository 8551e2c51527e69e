#!/usr/bin/python3
"""How far two renders of the same frames differ.

Usage: frame-diff.py A B
A and B are PNG files or folders of PNG frames (`glimmerkit-tool render --out DIR`); folders are compared
frame by frame by name. Prints per frame that differs: the pixels whose colour differs, the largest
difference of a colour channel (0..255), and the same for alpha; then a summary line. Exit status 1 when
any colour differs by more than TOLERANCE (environment, default 0).
"""
import os
import sys

import numpy as np
from PIL import Image


def pairs(a, b):
    if os.path.isdir(a):
        for name in sorted(os.listdir(a)):
            if name.endswith(".png"):
                yield name, os.path.join(a, name), os.path.join(b, name)
    else:
        yield os.path.basename(a), a, b


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tolerance = int(os.environ.get("TOLERANCE", "0"))
    frames = differing = 0
    worst = worst_alpha = 0
    for name, pa, pb in pairs(sys.argv[1], sys.argv[2]):
        x = np.asarray(Image.open(pa).convert("RGBA"), dtype=np.int16)
        y = np.asarray(Image.open(pb).convert("RGBA"), dtype=np.int16)
        frames += 1
        if x.shape != y.shape:
            print(f"{name}: sizes differ {x.shape} {y.shape}")
            differing += 1
            worst = 255
            continue
        d = np.abs(x - y)
        colour = d[..., :3].max(axis=2)
        if colour.max() or d[..., 3].max():
            differing += 1
            print(f"{name}: {int((colour > 0).sum())} pixels differ in colour (largest {int(colour.max())}), "
                  f"{int((d[..., 3] > 0).sum())} in alpha (largest {int(d[..., 3].max())})")
        worst = max(worst, int(colour.max()))
        worst_alpha = max(worst_alpha, int(d[..., 3].max()))
    print(f"{frames} frames, {differing} differ; largest colour difference {worst}, alpha {worst_alpha}")
    sys.exit(1 if worst > tolerance else 0)


if __name__ == "__main__":
    main()
