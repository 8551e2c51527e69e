#!/usr/bin/python3
"""Draw every picture and mesh of our built-in resources and of the demo shows.

All art is procedural: seeded noise, gradients and simple shapes, drawn here. The outputs are
committed, so building the programs never runs this script; run it again after changing a drawing:

    scripts/make-assets.py            # writes into assets/ of this checkout

Needs Python 3 with numpy and Pillow (Debian: python3-numpy, python3-pil). The same seed gives the
same pixels on one machine; the committed files are the reference, not a re-run elsewhere.

What is written (see assets/README.md for who uses what):
  assets/builtin/exe/            the executable's own pictures: splash ("DDS" 5), lake texture ("DDS" 2)
  assets/builtin/common_res/     the module resource library "common_res.dll": pictures, meshes, effects
  assets/shows/demo/demo/        the demo show's pictures and its music (Ogg Vorbis through ffmpeg or sox)
  assets/shows/classic/classic/  the classic show's background picture and wave mask
  assets/shows/showcase/showcase/  the showcase show's pictures
"""
import io
import math
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
if len(sys.argv) > 1:
    ROOT = sys.argv[1]


def out(*parts):
    path = os.path.join(ROOT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def save_png(path, pixels):
    """pixels: float array in 0..1, HxW (grey), HxWx3 or HxWx4."""
    data = np.clip(np.rint(pixels * 255.0), 0, 255).astype(np.uint8)
    mode = {2: "L", 3: {3: "RGB", 4: "RGBA"}.get(data.shape[-1])}[data.ndim] if data.ndim == 3 else "L"
    Image.fromarray(data, mode).save(path, optimize=True)


def save_jpeg(path, pixels, quality=88):
    data = np.clip(np.rint(pixels * 255.0), 0, 255).astype(np.uint8)
    Image.fromarray(data, "RGB").save(path, quality=quality, optimize=True, progressive=False)


def white_sprite(alpha):
    """A white sprite whose shape is its alpha."""
    h, w = alpha.shape
    rgba = np.ones((h, w, 4))
    rgba[..., 3] = np.clip(alpha, 0, 1)
    return rgba


def grid(w, h):
    """Pixel centres in -1..1 (x right, y down)."""
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    return (xs + 0.5) / w * 2 - 1, (ys + 0.5) / h * 2 - 1


def tile_noise(size, beta, seed):
    """Tileable fractal noise in 0..1: white noise shaped to a 1/f^beta spectrum."""
    rng = np.random.default_rng(seed)
    white = rng.standard_normal((size, size))
    fy = np.fft.fftfreq(size)[:, None]
    fx = np.fft.fftfreq(size)[None, :]
    f = np.sqrt(fx * fx + fy * fy)
    f[0, 0] = 1.0
    spectrum = np.fft.fft2(white) / f ** beta
    spectrum[0, 0] = 0
    n = np.real(np.fft.ifft2(spectrum))
    n -= n.min()
    return n / n.max()


def noise_1d(n, beta, seed):
    rng = np.random.default_rng(seed)
    spectrum = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n)
    f[0] = 1.0
    spectrum /= f ** beta
    spectrum[0] = 0
    v = np.fft.irfft(spectrum, n)
    return (v - v.min()) / (v.max() - v.min())


def normal_map(height, strength):
    """RGB normal map (x, y, z in 0..1) of a tileable height field."""
    dx = (np.roll(height, -1, axis=1) - np.roll(height, 1, axis=1)) * strength
    dy = (np.roll(height, -1, axis=0) - np.roll(height, 1, axis=0)) * strength
    nz = np.ones_like(height)
    length = np.sqrt(dx * dx + dy * dy + nz * nz)
    return np.stack([(-dx / length + 1) / 2, (-dy / length + 1) / 2, (nz / length + 1) / 2], axis=-1)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------------------------------------
# The executable's own pictures
# ---------------------------------------------------------------------------------------------

def splash():
    """512 x 512, white "Loading..." centred on black."""
    img = Image.new("L", (512, 512), 0)
    draw = ImageDraw.Draw(img)
    font = None
    for face in ("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
        if os.path.exists(face):
            font = ImageFont.truetype(face, 40)
            break
    font = font or ImageFont.load_default()
    text = "Loading..."
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    draw.text(((512 - (right - left)) / 2 - left, (512 - (bottom - top)) / 2 - top), text, fill=255, font=font)
    img.save(out("builtin", "exe", "splash.png"), optimize=True)


def lake():
    """256 x 256 tileable water: deep blue with soft ripples and light caustics."""
    h = tile_noise(256, 1.6, 2)
    c = tile_noise(256, 1.1, 3)
    caustic = smoothstep(0.55, 0.9, 1 - np.abs(c * 2 - 1))
    base = np.array([0.05, 0.22, 0.35])
    light = np.array([0.35, 0.62, 0.72])
    t = (h * 0.7 + caustic * 0.5)[..., None]
    save_png(out("builtin", "exe", "lake.png"), base * (1 - t) + light * t)


# ---------------------------------------------------------------------------------------------
# "common_res.dll": pictures
# ---------------------------------------------------------------------------------------------

def border_bitmap():
    """Id 6: a 2 x 2 black bitmap (24-bit BMP; rows padded to 4 bytes)."""
    row = bytes(6) + bytes(2)
    pixels = row * 2
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(out("builtin", "common_res", "006_border.bmp"), "wb") as f:
        f.write(header + info + pixels)


def ghost_sprite():
    """Id 38: a soft ghost-like blob: round head, body narrowing into a wavy tail, two dim eyes."""
    size = 128
    x, y = grid(size, size)
    head = np.sqrt(x * x + (y + 0.25) ** 2) - 0.42
    # Body: a widening column under the head whose lower edge waves.
    width = 0.42 + 0.05 * np.sin((y + 1) * 3.0)
    hem = 0.72 + 0.08 * np.sin(x * 9.0)
    body = np.maximum(np.abs(x) - width, np.maximum(-0.25 - y, y - hem))
    shape = np.minimum(head, body)
    alpha = smoothstep(0.12, -0.12, shape)
    alpha *= 0.55 + 0.45 * smoothstep(0.95, -0.2, y)  # fades towards the tail
    eyes = np.exp(-(((np.abs(x) - 0.16) / 0.07) ** 2 + ((y + 0.28) / 0.1) ** 2))
    rgba = white_sprite(alpha)
    rgba[..., :3] -= (eyes * 0.75)[..., None]
    save_png(out("builtin", "common_res", "038_ghost.png"), np.clip(rgba, 0, 1))


def fog_sprite():
    """Id 41: a soft round puff of fog with a cloudy inside."""
    size = 256
    x, y = grid(size, size)
    r = np.sqrt(x * x + y * y)
    cloud = tile_noise(size, 1.4, 41)
    alpha = smoothstep(1.0, 0.1, r) ** 1.5 * (0.45 + 0.55 * cloud)
    save_png(out("builtin", "common_res", "041_fog.png"), white_sprite(alpha * 0.9))


def flame_pattern(name, seed, stretch):
    """A flame's shape: bright at the bottom, licking upwards, dark at the top (grey, tileable in x)."""
    size = 256
    n = tile_noise(size, 1.3, seed)
    _, y = grid(size, size)
    height = (y + 1) / 2  # 0 at the top, 1 at the bottom
    tongue = np.clip(height * stretch - (1 - n) * 0.8, 0, 1)
    save_png(out("builtin", "common_res", name), smoothstep(0.0, 1.0, tongue))


def fire_noise():
    """Id 8: tileable grey fractal noise."""
    save_png(out("builtin", "common_res", "008_noise.png"), tile_noise(256, 1.2, 8))


def haze_bump():
    """Id 62: the heat haze's bump map: a tileable normal map of fine turbulence."""
    save_png(out("builtin", "common_res", "062_haze_bump.png"), normal_map(tile_noise(256, 1.5, 62), 6.0))


def water_bump():
    """Id 89: the water's bump map: a tileable normal map of crossing ripples."""
    size = 256
    ys, xs = np.mgrid[0:size, 0:size] / size * 2 * math.pi
    ripples = (np.sin(xs * 3 + np.sin(ys * 2) * 1.5) + np.sin(ys * 5 + xs * 2) * 0.6 +
               tile_noise(size, 1.8, 89) * 2.0)
    save_png(out("builtin", "common_res", "089_water_bump.png"), normal_map(ripples / 4, 3.0))


def bolt(name, sharpness):
    """Ids 95 and 98: a discharge bolt's texture. The bolt runs along u; the two halves of v hold two
    differently kinked strands (a segment shows one of them, picked at random). Between u 0.195 and
    0.805 a strand starts and ends on the middle line, so segments join; the outer ends are rounded."""
    w, h = 256, 128
    u = (np.arange(w) + 0.5) / w
    v = (np.arange(h) + 0.5) / h
    uu, vv = np.meshgrid(u, v)
    half = np.where(vv < 0.5, 0, 1)
    local = (vv - 0.5 * half) * 4 - 1  # -1..1 across each half
    inner = np.clip((uu - 0.195) / 0.61, 0, 1)
    kinks = np.where(half == 0, np.sin(inner * math.pi * 2) * 0.18 + np.sin(inner * math.pi * 5) * 0.08,
                     -np.sin(inner * math.pi * 3) * 0.15 + np.sin(inner * math.pi * 7) * 0.07)
    d = np.abs(local - kinks)
    core = np.exp(-(d / (0.07 / sharpness)) ** 2)
    glow = np.exp(-(d / 0.45) ** 2) * 0.55
    ends = smoothstep(0.02, 0.19, uu) * smoothstep(0.98, 0.81, uu)
    alpha = np.clip(core + glow, 0, 1) * ends
    rgba = white_sprite(alpha)
    rgba[..., 2] = 1.0
    rgba[..., 0] = 0.75 + 0.25 * core
    save_png(out("builtin", "common_res", name), rgba)


def clock_face():
    """Id 71: a clock face: pale dial, twelve hour marks, a dark rim."""
    size = 256
    x, y = grid(size, size)
    r = np.sqrt(x * x + y * y)
    a = np.arctan2(y, x)
    dial = smoothstep(0.98, 0.95, r)
    rim = smoothstep(0.86, 0.9, r) * dial
    hour = np.abs(((a / (2 * math.pi) * 12) + 0.5) % 1 - 0.5)  # 0 on a mark
    marks = smoothstep(0.06, 0.03, hour) * smoothstep(0.68, 0.72, r) * smoothstep(0.85, 0.82, r)
    shade = 0.92 - 0.12 * r
    grey = shade * (1 - rim * 0.8) * (1 - marks * 0.85)
    rgba = np.stack([grey, grey * 0.97, grey * 0.9, dial], axis=-1)
    save_png(out("builtin", "common_res", "071_clock_face.png"), rgba)


def clock_hands():
    """Id 72: the hands' texture: dark metal with a light middle, shaped by its alpha into a hand that
    tapers to a point at the top (v = 0, the tip) and is rounded at its foot."""
    size = 64
    x, y = grid(size, size)
    grey = 0.12 + 0.25 * np.exp(-(x / 0.3) ** 2)
    v = (y + 1) / 2  # 0 at the tip, 1 at the foot
    half = np.clip(0.25 + v * 4.0, 0, 1) * 0.92  # half width: narrow at the tip, full from a fifth down
    alpha = smoothstep(half + 0.06, half - 0.06, np.abs(x)) * smoothstep(1.0, 0.93, v)
    rgba = np.stack([grey, grey, grey * 1.1, alpha], axis=-1)
    save_png(out("builtin", "common_res", "072_clock_hands.png"), rgba)


# ---------------------------------------------------------------------------------------------
# "common_res.dll": meshes (DirectX .x, text form)
# ---------------------------------------------------------------------------------------------

def write_x(name, mesh_name, vertices, faces, normals, uvs, material):
    write_x_to(out("builtin", "common_res", name), mesh_name, vertices, faces, normals, uvs, material)


def write_x_to(path, mesh_name, vertices, faces, normals, uvs, material):
    lines = ["xof 0303txt 0032", "", "Frame Root {",
             " FrameTransformMatrix {",
             "  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
             "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;",
             " }", f" Mesh {mesh_name} {{", f"  {len(vertices)};"]
    lines += [f"  {v[0]:.6f};{v[1]:.6f};{v[2]:.6f};" + ("," if i + 1 < len(vertices) else ";")
              for i, v in enumerate(vertices)]
    lines.append(f"  {len(faces)};")
    lines += [f"  {len(f)};" + ",".join(map(str, f)) + ";" + ("," if i + 1 < len(faces) else ";")
              for i, f in enumerate(faces)]
    lines += ["  MeshMaterialList {", "   1;", f"   {len(faces)};",
              "   " + ",".join("0" for _ in faces) + ";",
              "   Material {", f"    {material[0]:.6f};{material[1]:.6f};{material[2]:.6f};1.000000;;",
              "    8.000000;", "    0.300000;0.300000;0.300000;;", "    0.000000;0.000000;0.000000;;", "   }",
              "  }", "  MeshNormals {", f"   {len(normals)};"]
    lines += [f"   {n[0]:.6f};{n[1]:.6f};{n[2]:.6f};" + ("," if i + 1 < len(normals) else ";")
              for i, n in enumerate(normals)]
    lines.append(f"   {len(faces)};")
    lines += [f"   {len(f)};" + ",".join(map(str, f)) + ";" + ("," if i + 1 < len(faces) else ";")
              for i, f in enumerate(faces)]
    lines += ["  }", "  MeshTextureCoords {", f"   {len(uvs)};"]
    lines += [f"   {u:.6f};{v:.6f};" + ("," if i + 1 < len(uvs) else ";") for i, (u, v) in enumerate(uvs)]
    lines += ["  }", " }", "}", ""]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def butterfly_body():
    """Id 68: the butterfly's body: a slim spindle along z, head at +z, 100 units long (the butterfly's
    frames scale it by Size / 200, so a Size-100 body is 50 pixels)."""
    sides, rings, length = 8, 12, 100.0
    vertices, normals, uvs, faces = [], [], [], []
    for r in range(rings + 1):
        t = r / rings
        z = (t - 0.5) * length
        radius = 6.0 * math.sin(math.pi * t) ** 0.6 + 0.2 + 2.5 * math.exp(-((t - 0.85) / 0.06) ** 2)
        for s in range(sides + 1):
            a = s / sides * 2 * math.pi
            vertices.append((radius * math.cos(a), radius * math.sin(a), z))
            normals.append((math.cos(a), math.sin(a), 0.0))
            uvs.append((s / sides, t))
    for r in range(rings):
        for s in range(sides):
            i = r * (sides + 1) + s
            faces.append([i, i + sides + 1, i + 1])
            faces.append([i + 1, i + sides + 1, i + sides + 2])
    write_x("068_butterfly_body.x", "Body", vertices, faces, normals, uvs, (0.1, 0.08, 0.06))


def butterfly_wing():
    """Id 69: one wing: a flat quad in the y = 0 plane, hinged on the body's axis (x from 0 to 90 units,
    z from -45 to 45 along the body); u runs from the hinge to the tip, the picture gives the shape."""
    vertices = [(0.0, 0.0, 45.0), (90.0, 0.0, 45.0), (90.0, 0.0, -45.0), (0.0, 0.0, -45.0)]
    normals = [(0.0, 1.0, 0.0)] * 4
    uvs = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    write_x("069_butterfly_wing.x", "Wing", vertices, [[0, 1, 2], [0, 2, 3]], normals, uvs, (1.0, 1.0, 1.0))


def clock_mesh():
    """Id 70: the clock's face and hands: a square of 100 units in the y = 0 plane (the clock's frames
    turn it to face the viewer and scale it by Size / 100); the picture's top is at +z (twelve)."""
    vertices = [(-50.0, 0.0, 50.0), (50.0, 0.0, 50.0), (50.0, 0.0, -50.0), (-50.0, 0.0, -50.0)]
    normals = [(0.0, -1.0, 0.0)] * 4
    uvs = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    write_x("070_clock.x", "Face", vertices, [[0, 1, 2], [0, 2, 3]], normals, uvs, (1.0, 1.0, 1.0))


def leaf_mesh(path):
    """Showcase: a leaf: a 6 x 6 grid of 100 units in the xy plane, its sides curled back a little."""
    n = 6
    vertices, normals, uvs, faces = [], [], [], []
    for j in range(n + 1):
        for i in range(n + 1):
            u, v = i / n, j / n
            x, y = (u - 0.5) * 100.0, (0.5 - v) * 100.0
            vertices.append((x, y, 0.0012 * x * x))
            normals.append((0.0, 0.0, -1.0))
            uvs.append((u, v))
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            faces.append([a, a + 1, a + n + 2])
            faces.append([a, a + n + 2, a + n + 1])
    write_x_to(path, "Leaf", vertices, faces, normals, uvs, (1.0, 1.0, 1.0))


def leaf_picture():
    """Showcase: an autumn leaf, 128 x 128: a pointed oval with a stem, a midrib and side veins."""
    size = 128
    x, y = grid(size, size)  # -1..1, y down
    # Pointed oval along y: width shrinks toward both tips, more toward the top.
    half_width = 0.62 * np.sqrt(np.clip(1 - y * y, 0, 1)) * (1 - 0.35 * np.clip(-y, 0, 1))
    inside = smoothstep(0.03, -0.03, np.abs(x) - half_width) * smoothstep(0.96, 0.9, np.abs(y))
    stem = smoothstep(0.05, 0.02, np.abs(x)) * (y > 0.8) * (y < 0.98)
    alpha = np.clip(inside + stem, 0, 1)
    midrib = smoothstep(0.035, 0.01, np.abs(x))
    side = smoothstep(0.04, 0.01, np.abs(((y + np.abs(x) * 0.9) * 5) % 1 - 0.5) / 5) * (np.abs(x) < half_width * 0.9)
    veins = np.clip(midrib + side * 0.6, 0, 1)
    shade = 0.85 + 0.15 * tile_noise(size, 3.0, 151)
    red = (0.86 - 0.25 * (y + 1) / 2) * shade
    green = (0.32 + 0.28 * (1 - (y + 1) / 2)) * shade
    blue = 0.06 * shade
    rgba = np.stack([red * (1 - veins * 0.35), green * (1 - veins * 0.4), blue, alpha], axis=-1)
    return rgba


# ---------------------------------------------------------------------------------------------
# "common_res.dll": compiled-effect stand-ins
# ---------------------------------------------------------------------------------------------

# Every effect id our classes name as a default. A document's compiled effect only selects our GLSL
# for its key (platform/gfx/EffectLibrary.h): the stand-in is the compiled-effect magic 01 09 FF FE
# followed by the effect's name in ASCII.
EFFECTS = {
    63: "haze", 75: "background copy", 76: "light", 77: "waves", 78: "pattern brush", 88: "underwater",
    90: "water", 91: "move", 92: "fire", 97: "glow", 102: "expand", 103: "radial wave",
    116: "static animation",
    150: "generator mask", 151: "firework", 152: "lightning", 153: "smoke", 154: "plant",
}


def effect_stand_ins():
    for effect_id, name in EFFECTS.items():
        with open(out("builtin", "common_res", "effects", f"{effect_id:03d}.fx"), "wb") as f:
            f.write(bytes([0x01, 0x09, 0xFF, 0xFE]) + name.encode("ascii"))


# ---------------------------------------------------------------------------------------------
# The shows' own pictures
# ---------------------------------------------------------------------------------------------

def night_lake(w=1920, h=1080, seed=107):
    """A night landscape: starry sky, moon, three ranges of hills, a lake reflecting them."""
    rng = np.random.default_rng(seed)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    horizon = int(h * 0.64)
    v = ys / horizon
    top = np.array([0.02, 0.03, 0.10])
    low = np.array([0.16, 0.12, 0.30])
    sky = top + (low - top) * (v ** 1.6)[..., None]
    # Milky band and stars.
    band = np.exp(-(((xs - w * 0.3) * 0.35 + (ys - h * 0.1) * 0.95) / (h * 0.16)) ** 2)
    haze = tile_noise(512, 1.3, seed)
    haze = np.array(Image.fromarray((haze * 255).astype(np.uint8)).resize((w, h), Image.BICUBIC)) / 255.0
    sky += (band * haze * 0.12)[..., None] * np.array([0.8, 0.8, 1.0])
    n_stars = 1400
    sx = rng.integers(0, w, n_stars)
    sy = rng.integers(0, horizon, n_stars)
    sb = rng.random(n_stars) ** 3
    stars = np.zeros((h, w))
    stars[sy, sx] = 0.3 + 0.7 * sb
    stars_img = Image.fromarray((stars * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(0.7))
    stars = np.maximum(stars, np.array(stars_img) / 255.0 * 2.5)
    sky += np.clip(stars, 0, 1)[..., None] * (1 - v[..., None] * 0.6)
    # Moon with its glow.
    mx, my, mr = w * 0.74, h * 0.2, h * 0.055
    d = np.sqrt((xs - mx) ** 2 + (ys - my) ** 2)
    sky += (np.exp(-d / (h * 0.12)) * 0.25)[..., None] * np.array([0.7, 0.75, 0.9])
    craters = tile_noise(256, 1.6, seed + 1)
    cr = np.array(Image.fromarray((craters * 255).astype(np.uint8)).resize((w, h))) / 255.0
    moon = smoothstep(mr + 1.5, mr - 1.5, d)
    sky = sky * (1 - moon[..., None]) + moon[..., None] * (np.array([0.92, 0.92, 0.85]) *
                                                           (0.85 + 0.15 * cr)[..., None])
    # Hills: far to near, each darker.
    image = sky.copy()
    ranges = [(0.52, 0.10, 1.7, np.array([0.10, 0.10, 0.22])),
              (0.58, 0.08, 1.9, np.array([0.06, 0.06, 0.14])),
              (0.625, 0.06, 2.1, np.array([0.025, 0.03, 0.06]))]
    ridges = []
    for i, (base, amp, beta, colour) in enumerate(ranges):
        ridge = (base - amp * noise_1d(w, beta, seed + 10 + i)) * h
        ridges.append(ridge)
        land = smoothstep(ridge - 0.8, ridge + 0.8, ys[:, :] * np.ones((1, w)))
        land = np.where(ys[:, :1] < horizon, land, 0)
        image = image * (1 - land[..., None]) + colour * land[..., None]
    # Trees on the nearest range: thin dark cones.
    near = ridges[-1]
    for _ in range(90):
        tx = rng.integers(0, w)
        base_y = near[tx] + 4
        th = rng.uniform(25, 70)
        tw = th * 0.22
        inside = (np.abs(xs - tx) < tw * (ys - (base_y - th)) / th) & (ys > base_y - th) & (ys < horizon)
        image[inside] = np.array([0.015, 0.02, 0.035])
    # The lake: the upper picture mirrored, darkened and broken by ripples.
    depth = np.arange(h - horizon)
    ripple = tile_noise(512, 1.9, seed + 5)
    ripple = np.array(Image.fromarray((ripple * 255).astype(np.uint8)).resize((w, h - horizon))) / 255.0
    offset = ((ripple - 0.5) * (6 + depth[:, None] * 0.05)).astype(int)
    src_y = np.clip(horizon - 1 - depth[:, None] - offset, 0, horizon - 1)
    src_x = np.clip(xs[horizon:, :].astype(int) + offset // 2, 0, w - 1)
    lake_img = image[src_y, src_x] * 0.55 + np.array([0.01, 0.02, 0.05])
    # Moon path on the water.
    path = np.exp(-((xs[horizon:] - mx) / (w * 0.03 + depth[:, None] * 0.25)) ** 2)
    glint = smoothstep(0.55, 0.8, ripple) * path
    lake_img += glint[..., None] * np.array([0.5, 0.5, 0.45])
    image[horizon:] = lake_img
    # A faint shore line.
    image[horizon - 1:horizon + 1] *= 0.6
    return np.clip(image, 0, 1)


def wave_mask():
    """The demo's wave brush mask, 512 x 512: white over the lake (the lower 36 % of the picture) with a
    soft edge at the shore, black above. Red carries the strength."""
    _, y = grid(512, 512)
    v = (y + 1) / 2
    strength = smoothstep(0.63, 0.70, v)
    rgba = np.stack([strength, strength, strength, np.ones_like(strength)], axis=-1)
    return rgba


def sunset_dunes(w=1280, h=720, seed=5):
    """Showcase slide: dunes under a warm evening sky."""
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    v = ys / h
    sky = np.array([0.25, 0.35, 0.65]) * (1 - v[..., None]) + np.array([0.98, 0.6, 0.3]) * v[..., None]
    image = sky
    sun = np.sqrt((xs - w * 0.3) ** 2 + (ys - h * 0.55) ** 2)
    image = image + (np.exp(-sun / (h * 0.08)) * 0.6)[..., None] * np.array([1.0, 0.8, 0.5])
    for i, (base, amp, colour) in enumerate([(0.62, 0.1, (0.75, 0.45, 0.25)), (0.75, 0.12, (0.55, 0.3, 0.15)),
                                             (0.88, 0.1, (0.35, 0.18, 0.1))]):
        ridge = (base - amp * noise_1d(w, 2.2, seed + i)) * h
        land = smoothstep(ridge - 1, ridge + 1, ys)
        shade = 0.8 + 0.2 * smoothstep(ridge, ridge + h * 0.1, ys)
        image = image * (1 - land[..., None]) + (np.array(colour) * shade[..., None]) * land[..., None]
    return np.clip(image, 0, 1)


def deep_sea(w=1280, h=720, seed=6):
    """Showcase slide: blue water with light rays and a sandy floor."""
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    v = ys / h
    image = np.array([0.1, 0.45, 0.65]) * (1 - v[..., None]) + np.array([0.01, 0.08, 0.2]) * v[..., None]
    rays = noise_1d(w, 1.5, seed)[None, :] * (1 - v) ** 2
    image = image + (smoothstep(0.6, 0.95, rays) * 0.25)[..., None]
    floor = (0.85 - 0.04 * noise_1d(w, 2.0, seed + 1)) * h
    sand = smoothstep(floor - 1, floor + 1, ys)
    image = image * (1 - sand[..., None]) + np.array([0.55, 0.5, 0.35]) * 0.6 * sand[..., None]
    return np.clip(image, 0, 1)


def round_glow(size=64):
    """Showcase sprite: a soft round glow."""
    x, y = grid(size, size)
    return white_sprite(np.exp(-(x * x + y * y) * 4.0))


def star_sprite(size=64):
    """Showcase sprite: a four-pointed twinkle."""
    x, y = grid(size, size)
    r = np.sqrt(x * x + y * y)
    rays = np.exp(-np.abs(x) * 30) * np.exp(-np.abs(y) * 2.5) + np.exp(-np.abs(y) * 30) * np.exp(-np.abs(x) * 2.5)
    return white_sprite(np.clip(rays + np.exp(-r * r * 40), 0, 1))


def streak_sprite(w=16, h=64):
    """Showcase sprite: a rain streak."""
    x, y = grid(w, h)
    return white_sprite(np.exp(-(x / 0.25) ** 2) * smoothstep(1, 0.2, np.abs(y)) * 0.8)


def blade_sprite(w=32, h=128):
    """Showcase sprite: a grass blade, green, narrowing to its tip at the top."""
    x, y = grid(w, h)
    t = (y + 1) / 2  # 0 at the tip
    alpha = smoothstep(0.02, -0.02, np.abs(x) - 0.8 * t)
    rgba = np.zeros((h, w, 4))
    rgba[..., 0] = 0.2 + 0.2 * (1 - t)
    rgba[..., 1] = 0.45 + 0.35 * (1 - t)
    rgba[..., 2] = 0.12
    rgba[..., 3] = alpha
    return rgba


def fish_sprite(w=128, h=64):
    """Showcase sprite: an orange fish facing right."""
    x, y = grid(w, h)
    body = (x / 0.6) ** 2 + (y / 0.55) ** 2 - 1
    tail = np.maximum(np.abs(y) - (-x - 0.45) * 1.2, np.maximum(x + 0.45, -x - 0.95))
    alpha = smoothstep(0.05, -0.05, np.minimum(body, tail * 4))
    eye = np.exp(-(((x - 0.35) / 0.06) ** 2 + ((y + 0.1) / 0.12) ** 2))
    rgba = np.zeros((h, w, 4))
    rgba[..., 0] = 1.0 - eye
    rgba[..., 1] = (0.5 + 0.2 * (1 - np.abs(y))) * (1 - eye)
    rgba[..., 2] = 0.1 * (1 - eye)
    rgba[..., 3] = alpha
    return rgba


def bird_sprite(w=96, h=48):
    """Showcase sprite: a dark bird in flight, wings raised, facing right."""
    x, y = grid(w, h)
    wing = np.abs(y + 0.35 * (1 - np.abs(x)) ** 2 - 0.25 + 0.6 * np.abs(x) ** 1.5) - 0.12 * (1 - np.abs(x))
    body = ((x - 0.05) / 0.3) ** 2 + ((y - 0.15) / 0.18) ** 2 - 1
    alpha = np.maximum(smoothstep(0.04, -0.04, wing), smoothstep(0.1, -0.1, body))
    rgba = np.zeros((h, w, 4))
    rgba[..., :3] = 0.05
    rgba[..., 3] = alpha
    return rgba


def white_mask():
    """Showcase effect mask, 512 x 512: the effect acts everywhere."""
    return np.ones((512, 512, 4))


def night_garden(w=1280, h=720, seed=14):
    """Showcase picture: a clear night over a dark meadow with a low hill, for the generators' slide."""
    rng = np.random.default_rng(seed)
    ys, xs = np.mgrid[0:h, 0:w].astype(float)
    v = ys / h
    sky = np.array([0.01, 0.02, 0.07]) + np.array([0.05, 0.07, 0.16]) * (v ** 1.5)[..., None]
    image = np.broadcast_to(sky, (h, w, 3)).copy()
    for _ in range(260):
        x, y = rng.integers(0, w), rng.integers(0, int(h * 0.6))
        b = rng.uniform(0.3, 0.9)
        image[y, x] = np.maximum(image[y, x], b)
    hill = (0.72 - 0.1 * np.exp(-((xs[0] - w * 0.7) / (w * 0.25)) ** 2) + 0.015 * noise_1d(w, 2.0, seed)) * h
    ground = smoothstep(hill - 1.5, hill + 1.5, ys)
    image = image * (1 - ground[..., None]) + np.array([0.02, 0.04, 0.03]) * ground[..., None]
    return np.clip(image, 0, 1)


def spark_sprite(size=32):
    """Showcase sprite: a firework spark, a hot white centre in a warm halo."""
    x, y = grid(size, size)
    r2 = x * x + y * y
    rgba = np.zeros((size, size, 4))
    rgba[..., 0] = 1.0
    rgba[..., 1] = 0.85 + 0.15 * np.exp(-r2 * 30)
    rgba[..., 2] = 0.6 + 0.4 * np.exp(-r2 * 30)
    rgba[..., 3] = np.clip(np.exp(-r2 * 6) * 1.1, 0, 1) * smoothstep(1.0, 0.8, np.sqrt(r2))
    return rgba


def plant_sprite(w=128, h=256):
    """Showcase sprite: a slender plant rooted at the bottom edge, leaves along its stem, a pale flower on top."""
    x, y = grid(w, h)
    t = (1 - y) / 2  # 0 at the root, 1 at the top
    stem_x = 0.08 * np.sin(t * 3.0)
    stem = smoothstep(0.05, 0.03, np.abs(x - stem_x)) * (t < 0.9)
    leaves = np.zeros_like(x)
    for k, (at, side) in enumerate([(0.2, 1), (0.35, -1), (0.5, 1), (0.62, -1), (0.74, 1)]):
        length = 0.75 - 0.35 * at
        dx = (x - stem_x) * side
        along = dx / length
        centre = at + 0.18 * np.clip(along, 0, None) ** 1.5
        width = 0.05 * np.sin(np.clip(along, 0, 1) * np.pi)
        leaves = np.maximum(leaves, smoothstep(0.01, -0.01, np.abs(t - centre) - width) * (along > 0) * (along < 1))
    flower = np.exp(-(((x - stem_x) / 0.16) ** 2 + ((t - 0.92) / 0.06) ** 2))
    green = np.maximum(stem, leaves)
    rgba = np.zeros((h, w, 4))
    rgba[..., 0] = 0.12 * green + 0.95 * flower
    rgba[..., 1] = (0.35 + 0.25 * t) * green + 0.85 * flower
    rgba[..., 2] = 0.1 * green + 0.9 * flower
    rgba[..., 3] = np.clip(np.maximum(green, smoothstep(0.3, 0.6, flower)), 0, 1)
    rgba[..., :3] = np.clip(rgba[..., :3], 0, 1)
    return rgba

def lake_shore_mask():
    """Showcase lake mask, 512 x 512: water (white) below the horizon at 64 % of the height, except for
    a sandy shore that runs in from the lower right corner; soft edges. Red carries the water."""
    x, y = grid(512, 512)
    u, v = (x + 1) / 2, (y + 1) / 2
    water = smoothstep(0.635, 0.645, v)
    shore = 1.0 - (u - 0.55) * 0.62 + 0.01 * np.sin(u * 40.0)
    water = water * (1 - smoothstep(shore - 0.008, shore + 0.008, v))
    return np.stack([water, water, water, np.ones_like(water)], axis=-1)


# ---------------------------------------------------------------------------------------------
# The demo's music
# ---------------------------------------------------------------------------------------------

def demo_music(path, seconds_per_chord=4.0, rate=22050, seed=28):
    """A calm loop of our own: soft pad chords (A minor, F, C, G, twice), a slow bell arpeggio over them
    and a faint wind of filtered noise. Written as WAV, then Ogg Vorbis (ffmpeg or sox) when one of
    them is there; returns the path written."""
    rng = np.random.default_rng(seed)
    chords = [[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]] * 2  # MIDI notes
    n = int(rate * seconds_per_chord * len(chords))
    t = np.arange(n) / rate
    music = np.zeros(n)

    def hz(note):
        return 440.0 * 2 ** ((note - 69) / 12)

    span = int(rate * seconds_per_chord)
    for k, chord in enumerate(chords):
        # Each chord swells in and out, overlapping its neighbours so the loop never gaps.
        start = k * span - span // 2
        idx = np.arange(start, start + 2 * span) % n
        local = np.arange(2 * span) / rate
        env = np.sin(np.pi * local / (2 * seconds_per_chord)) ** 2
        for note in chord:
            for detune in (-0.11, 0.0, 0.13):
                f = hz(note) * (1 + detune / 100) / 2  # an octave down: warm
                phase = rng.uniform(0, 2 * np.pi)
                tone = np.sin(2 * np.pi * f * local + phase) + 0.25 * np.sin(4 * np.pi * f * local + phase)
                music[idx] += 0.045 * env * tone
        # The bell: the chord's notes an octave up, one every half chord, fading fast.
        for j, note in enumerate(chord + [chord[1] + 12]):
            onset = k * span + j * span // 4
            length = int(rate * 2.5)
            i2 = np.arange(onset, onset + length) % n
            lt = np.arange(length) / rate
            f = hz(note + 12)
            bell = (np.sin(2 * np.pi * f * lt) + 0.3 * np.sin(2 * np.pi * f * 2.76 * lt) * np.exp(-lt * 3)) \
                * np.exp(-lt * 1.6) * np.minimum(lt * 200, 1)
            music[i2] += 0.06 * bell
    # Wind: noise, smoothed, slowly swelling.
    wind = np.convolve(rng.standard_normal(n), np.ones(64) / 64, mode="same")
    music += wind * 0.25 * (0.5 + 0.5 * np.sin(2 * np.pi * t / (n / rate)))
    music /= np.max(np.abs(music)) * 1.25
    pcm = (music * 32767).astype("<i2")
    wav = path[: path.rfind(".")] + ".wav"
    with open(wav, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + pcm.nbytes) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16))
        f.write(b"data" + struct.pack("<I", pcm.nbytes) + pcm.tobytes())
    import shutil
    import subprocess
    if path.endswith(".ogg"):
        if shutil.which("ffmpeg"):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libvorbis", "-q:a", "0",
                            "-map_metadata", "-1", "-fflags", "+bitexact", path], check=True)
        elif shutil.which("sox"):
            subprocess.run(["sox", wav, "-C", "0", path], check=True)
        else:
            return wav
        os.remove(wav)
    return path


def main():
    splash()
    lake()
    border_bitmap()
    ghost_sprite()
    fog_sprite()
    flame_pattern("007_flame_pattern.png", 7, 1.6)
    flame_pattern("093_fire_pattern.png", 93, 1.3)
    fire_noise()
    haze_bump()
    water_bump()
    bolt("095_bolt.png", 1.0)
    bolt("098_bolt_sharp.png", 2.5)
    clock_face()
    clock_hands()
    butterfly_body()
    butterfly_wing()
    clock_mesh()
    effect_stand_ins()
    save_jpeg(out("shows", "demo", "demo", "night_lake.jpg"), night_lake())
    save_jpeg(out("shows", "classic", "classic", "night_lake.jpg"), night_lake())
    save_png(out("shows", "classic", "classic", "wave_mask.png"), wave_mask())
    save_jpeg(out("shows", "showcase", "showcase", "dunes.jpg"), sunset_dunes())
    save_jpeg(out("shows", "showcase", "showcase", "deep_sea.jpg"), deep_sea())
    save_png(out("shows", "showcase", "showcase", "glow.png"), round_glow())
    save_png(out("shows", "showcase", "showcase", "star.png"), star_sprite())
    save_png(out("shows", "showcase", "showcase", "streak.png"), streak_sprite())
    save_png(out("shows", "showcase", "showcase", "blade.png"), blade_sprite())
    save_png(out("shows", "showcase", "showcase", "fish.png"), fish_sprite())
    save_png(out("shows", "showcase", "showcase", "bird.png"), bird_sprite())
    save_png(out("shows", "showcase", "showcase", "mask_all.png"), white_mask())
    save_jpeg(out("shows", "showcase", "showcase", "night_garden.jpg"), night_garden())
    save_png(out("shows", "showcase", "showcase", "spark.png"), spark_sprite())
    save_png(out("shows", "showcase", "showcase", "plant.png"), plant_sprite())

    leaf_mesh(out("shows", "showcase", "showcase", "leaf.x"))
    save_png(out("shows", "showcase", "showcase", "leaf.png"), leaf_picture())

    save_png(out("shows", "showcase", "showcase", "lake_shore_mask.png"), lake_shore_mask())

    # The demo shows the showcase's drawings (copied, so that each show's folder holds its own files)
    # to music of its own.
    for name in ("dunes.jpg", "deep_sea.jpg", "night_garden.jpg", "lake_shore_mask.png", "leaf.png", "leaf.x",
                 "plant.png", "spark.png", "star.png", "blade.png"):
        with open(out("shows", "showcase", "showcase", name), "rb") as source:
            data = source.read()
        with open(out("shows", "demo", "demo", name), "wb") as copy:
            copy.write(data)
    demo_music(out("shows", "demo", "demo", "evening.ogg"))


if __name__ == "__main__":
    main()
