#!/usr/bin/env python3
"""One slide with one object of every kind that a show holds.

Usage: every-kind-show.py SHOW.json OUT.json
SHOW.json is a show as `glimmerkit-tool dump` writes it (assets/shows/showcase/showcase.json). OUT.json
keeps the show's header and resources and one slide: the first slide's scene with the first object of
each class found in the show's slides, in the order they are first met. Compile it with
`glimmerkit-tool compile OUT.json -o OUT.show`, then measure it like any show
(../shared/perf/per-slide.sh OUT.show).
"""
import copy
import json
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        doc = json.load(f)
    slides = doc["slideshow"]["Slides"]
    if not slides:
        sys.exit("the show has no slides")
    seen, objects = set(), []
    for slide in slides:
        for obj in slide.get("Objects", []):
            if obj.get("class") not in seen:
                seen.add(obj.get("class"))
                objects.append(copy.deepcopy(obj))
    one = copy.deepcopy(slides[0])
    one["SlideName"] = "Every kind"
    one["Objects"] = objects
    one["Sounds"] = []
    doc["slideshow"]["Slides"] = [one]
    with open(sys.argv[2], "w") as f:
        json.dump(doc, f, indent=1)
    print(f"{len(objects)} objects: " + ", ".join(o.get("class", "?") for o in objects))


if __name__ == "__main__":
    main()
