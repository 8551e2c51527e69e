#!/usr/bin/env python3
"""Writes the document fuzz target's seeds of every object kind: one small show per kind.

Each record of tests/fuzz/kinds.json (the object kinds, the sound kinds and the slide backgrounds, with
the values of the showcase where it has the kind and the kind's defaults elsewhere) goes alone into a
one-slide show without pictures, which `glimmerkit-tool compile` writes as
tests/fuzz/corpus/document/kind_<class>. Run it again after adding a kind to kinds.json:

    scripts/make-fuzz-seeds.py [--tool build/debug/tools/glimmerkit-tool]
"""
import argparse
import copy
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# One slide of 4 s with no picture, the camera still, no music.
SKELETON = {
    "header": "VNT v 4.0.0",
    "slideshow": {
        "class": "QX_SlideShow_Light",
        "version": 1,
        "Slides": [{
            "class": "QX_SlideContainer",
            "version": 4,
            "FadeIn": 1,
            "FadeOut": 1,
            "Show": 4,
            "SlideOption": 0,
            "SlideName": "Slide 0",
            "EditorDuration": 600,
            "Scene": {
                "class": "QX_2D_Light",
                "version": 3,
                "Picture": {"name": "", "stamp": 0},
                "Camera": {
                    "class": "QXM_Camera",
                    "version": 2,
                    "Enabled": 0,
                    "Zoom": 100,
                    "Speed": 50,
                    "BorderImage": {"name": "common_res.dll", "stamp": 6},
                },
            },
            "Objects": [],
            "Sounds": [],
        }],
        "AudioFiles": [],
    },
    "resources": {
        "class": "QX_DocResManager",
        "version": 3,
        "images": [],
        "frameTimes": [],
        "otherData": [],
        "guidImages": [],
    },
}


def shows(kinds):
    """(class name, show) for every record of kinds.json."""
    for family, place in (("objects", "Objects"), ("sounds", "Sounds"), ("scenes", "Scene")):
        for record in kinds[family]:
            show = copy.deepcopy(SKELETON)
            slide = show["slideshow"]["Slides"][0]
            if place == "Scene":
                slide["Scene"] = record
            else:
                slide[place] = [record]
            yield record["class"], show


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build/debug/tools/glimmerkit-tool"))
    parser.add_argument("--kinds", default=os.path.join(ROOT, "tests/fuzz/kinds.json"))
    parser.add_argument("--out", default=os.path.join(ROOT, "tests/fuzz/corpus/document"))
    args = parser.parse_args()
    with open(args.kinds, encoding="utf-8") as f:
        kinds = json.load(f)
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, show in shows(kinds):
            source = os.path.join(work, name + ".json")
            with open(source, "w", encoding="utf-8") as f:
                json.dump(show, f)
            target = os.path.join(args.out, "kind_" + name)
            result = subprocess.run([args.tool, "compile", source, "-o", target], capture_output=True, text=True)
            if result.returncode != 0:
                failed += 1
                sys.stderr.write(f"{name}: {result.stderr.strip()}\n")
            else:
                print(f"{os.path.relpath(target, ROOT)}: {os.path.getsize(target)} bytes")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
