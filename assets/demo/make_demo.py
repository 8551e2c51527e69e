#!/usr/bin/env python3
"""Writes demo.show: a small show of three slides over pictures drawn here, procedurally.

Slide 1 is a warm sunset, slide 2 a cool sea under a moving camera, slide 3 a green hill at night.
Each fades in over 1 s, stays 4 s and fades out over 1 s. Run it again after changing it:
    python3 assets/demo/make_demo.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 640, 360


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(v)))


def sunset(x, y):
    t = y / H
    r, g, b = 250 - 60 * t, 150 - 110 * t, 60 + 80 * t
    d = math.hypot(x - W * 0.5, y - H * 0.62)
    if d < 60:
        r, g, b = 255, 230, 120
    if y > H * 0.7:  # the sea
        r, g, b = r * 0.45, g * 0.5, b * 0.8 + 30 * math.sin(x * 0.05 + y * 0.3)
    return bytes((clamp(r), clamp(g), clamp(b)))


def sea(x, y):
    t = y / H
    wave = 12 * math.sin(x * 0.03) * math.sin(y * 0.05)
    r, g, b = 20 + 30 * t, 90 + 80 * t + wave, 200 - 40 * t + wave
    if (x // 80 + y // 80) % 2 == 0:  # a checker of light so that camera moves are easy to see
        r, g, b = r + 25, g + 25, b + 25
    return bytes((clamp(r), clamp(g), clamp(b)))


def hill(x, y):
    horizon = H * 0.6 - 50 * math.sin(x / W * math.pi)
    if y > horizon:
        return bytes((20, clamp(110 - (y - horizon) * 0.3), 30))
    r, g, b = 10, 10, 40 + 40 * y / H
    if (x * 7919 + y * 104729) % 997 == 0:  # stars
        r = g = b = 255
    return bytes((clamp(r), clamp(g), clamp(b)))


def string(s):
    if s == "":
        return b"\xff\xfe\xff\x00"
    units = s.encode("utf-16-le")
    n = len(units) // 2
    assert n < 0xFF
    return b"\xff\xfe\xff" + bytes([n]) + units


def u32(v):
    return struct.pack("<I", v)


def i32(v):
    return struct.pack("<i", v)


def i64(v):
    return struct.pack("<q", v)


def header(name, version):
    return string(name) + u32(version)


def file_link(name, stamp):
    return string(name) + i64(stamp)


def camera(enabled):
    return header("QXM_Camera", 2) + i32(enabled) + u32(120) + u32(50) + file_link("common_res.dll", 6)


def slide(name, picture, stamp, camera_enabled):
    body = u32(1) + u32(1) + u32(4) + i32(0) + string(name) + u32(600)
    body += header("QX_2D_Light", 3) + file_link(picture, stamp) + camera(camera_enabled)
    body += u32(0) + u32(0)  # no objects, no sounds
    return header("QX_SlideContainer", 4) + body


def record(rid, module, data, path):
    return i32(rid) + string(module) + u32(len(data)) + data + string(path)


def main():
    pictures = [
        ("C:\\Demo\\sunset.png", 1700000000, png(W, H, sunset)),
        ("C:\\Demo\\sea.png", 1700000100, png(W, H, sea)),
        ("C:\\Demo\\hill.png", 1700000200, png(W, H, hill)),
    ]
    border = png(2, 2, lambda x, y: b"\x00\x00\x00")
    doc = string("VNT v 4.0.0")
    doc += header("QX_SlideShow_Light", 1) + u32(3)
    for i, (path, stamp, _) in enumerate(pictures):
        doc += slide("Slide %d" % i, path, stamp, 1 if i == 1 else 0)
    doc += u32(0)  # no music
    images = [(file_link("common_res.dll", 6), record(6, "common_res.dll", border, ""))]
    images += [(file_link(path, stamp), record(0, "", data, path)) for path, stamp, data in pictures]
    doc += header("QX_DocResManager", 3) + u32(len(images))
    for key, rec in images:
        doc += key + u32(1) + rec
    doc += u32(0) + u32(0) + u32(0)  # no frame times, other data or GUID images
    with open(os.path.join(HERE, "demo.show"), "wb") as f:
        f.write(doc)


if __name__ == "__main__":
    main()
