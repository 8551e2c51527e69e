#!/usr/bin/env python3
"""One slide with one object of every kind that a show holds.

Usage: every-kind-show.py SHOW.json OUT.json
SHOW.json is a show as `glimmerkit-tool dump` writes it (assets/shows/showcase/showcase.json). OUT.json
keeps the show's header and resources and one slide: the first slide's scene with the first object of
each class found in the show's slides, in the order they are first met, except the screen effects that
repaint the whole picture (see below), which go to the end of the list. Compile it with
`glimmerkit-tool compile OUT.json -o OUT.show`, then measure it like any show
(../shared/perf/per-slide.sh OUT.show).

A slide draws its objects from the last in the list to the first. A screen effect without FXMode (waves,
underwater, water, ...) draws the plain picture, distorted, over the whole picture: whatever was drawn
before it disappears. In their own slides these effects are last in the list, under everything; kept in
the order they are met here, they would hide every object listed after them. At the end of the list they
are drawn first, so every other object shows over them (of two such effects only the one listed first
shows: it repaints the other).
"""
import copy
import json
import sys

# Screen effects that, without FXMode, repaint the whole picture from the plain picture.
PICTURE_EFFECTS = {
    "QX_WavesFX", "QX_UnderwaterFX", "QX_WaterFX", "QX_MoveFX", "QX_ExpandFX", "QX_RadialWaveFX",
    "QX_RotationFX", "QX_BackgroundCopy", "QX_PatternBrush", "QX_PatternBrushC",
}


def field(record, name):
    """The first value of `name` in the record or its base records, or None."""
    while isinstance(record, dict):
        if name in record:
            return record[name]
        record = record.get("base")
    return None


def repaints_picture(obj):
    return obj.get("class") in PICTURE_EFFECTS and not field(obj, "FXMode")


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
    objects = [o for o in objects if not repaints_picture(o)] + [o for o in objects if repaints_picture(o)]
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
