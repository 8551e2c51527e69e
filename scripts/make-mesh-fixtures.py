#!/usr/bin/env python3
"""Write the small .x meshes the mesh tests load, in every encoding the loader accepts.

One scene, four files under tests/fixtures/meshes/:
  tent.x       text form
  tent-bin.x   binary (tokenised) form
  tent-tzip.x  text form, MSZIP compressed
  tent-bzip.x  binary form, MSZIP compressed

The scene: a frame "Root" (translated) holding a frame "Tent" (rotated 90 degrees about y) with a
five-sided tent mesh (four triangles and one quad, two materials), and a frame "Flag" with a single
triangle (one material); one animation set "Wave" that moves and turns the flag frame.

Usage: scripts/make-mesh-fixtures.py [output folder]
"""
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# The scene, as plain data
# ---------------------------------------------------------------------------------------------

IDENTITY = [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]

MATERIALS = {
    "Canvas": [0.8, 0.6, 0.2, 1.0, 12.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0],
    "Floor": [0.2, 0.2, 0.2, 1.0, 4.0, 0.5, 0.5, 0.5, 0.0, 0.0, 0.0],
    "Cloth": [0.9, 0.1, 0.1, 0.5, 8.0, 1.0, 1.0, 1.0, 0.1, 0.0, 0.0],
}

TENT = {
    "name": "TentMesh",
    # apex, then the square floor (clockwise seen from above, y up, left-handed)
    "positions": [(0.0, 2.0, 0.0), (-1.0, 0.0, -1.0), (-1.0, 0.0, 1.0), (1.0, 0.0, 1.0), (1.0, 0.0, -1.0)],
    "uvs": [(0.5, 0.0), (0.0, 1.0), (0.25, 1.0), (0.75, 1.0), (1.0, 1.0)],
    # four walls (clockwise seen from outside), then the floor quad seen from below
    "faces": [(0, 4, 1), (0, 1, 2), (0, 2, 3), (0, 3, 4), (1, 4, 3, 2)],
    "materials": ["Canvas", "Floor"],
    "faceMaterials": [0, 0, 0, 0, 1],
}

FLAG = {
    "name": "FlagMesh",
    "positions": [(0.0, 0.0, 0.0), (0.0, 1.0, 0.0), (1.0, 0.5, 0.0)],
    "uvs": [(0.0, 1.0), (0.0, 0.0), (1.0, 0.5)],
    "faces": [(0, 1, 2)],
    "materials": ["Cloth"],
    "faceMaterials": [0],
}

# Row-vector matrices: the translation sits in the last row.
ROOT_MATRIX = [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 3.0, -1.0, 5.0, 1.0]
TENT_MATRIX = [0.0, 0.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0]
FLAG_MATRIX = [2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 2.0, 0.0, 1.0]

FRAMES = ("Root", ROOT_MATRIX, None, [("Tent", TENT_MATRIX, TENT, []), ("Flag", FLAG_MATRIX, FLAG, [])])

TICKS_PER_SECOND = 4800
ANIMATION = {
    "set": "Wave",
    "frame": "Flag",
    # key type 0: rotation quaternion (w, x, y, z); 1: scale; 2: position
    "keys": [
        (0, [(0, [1.0, 0.0, 0.0, 0.0]), (4800, [0.70710677, 0.0, 0.70710677, 0.0])]),
        (1, [(0, [1.0, 1.0, 1.0]), (4800, [1.5, 1.5, 1.5])]),
        (2, [(0, [0.0, 2.0, 0.0]), (2400, [0.0, 3.0, 0.5]), (4800, [0.0, 2.0, 0.0])]),
    ],
}


def mesh_normals(mesh):
    """Flat normals, one per face, as a MeshNormals block with its own face indices."""
    normals, faces = [], []
    for n, face in enumerate(mesh["faces"]):
        p = [mesh["positions"][i] for i in face[:3]]
        a = [p[1][k] - p[0][k] for k in range(3)]
        b = [p[2][k] - p[0][k] for k in range(3)]
        c = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        length = sum(v * v for v in c) ** 0.5
        normals.append(tuple(v / length for v in c))
        faces.append(tuple([n] * len(face)))
    return normals, faces


# ---------------------------------------------------------------------------------------------
# Text form
# ---------------------------------------------------------------------------------------------

def f(v):
    return "%.6f" % v


def text_floats(values, sep=","):
    return sep.join(f(v) for v in values)


def text_vectors(vectors):
    rows = [";".join(f(v) for v in vec) + ";" for vec in vectors]
    return ",\n".join(rows) + ";"


def text_faces(faces):
    rows = ["%d;%s;" % (len(face), ",".join(str(i) for i in face)) for face in faces]
    return ",\n".join(rows) + ";"


def text_material(name, values, indent):
    pad = " " * indent
    return (f"{pad}Material {name} {{\n"
            f"{pad} {f(values[0])};{f(values[1])};{f(values[2])};{f(values[3])};;\n"
            f"{pad} {f(values[4])};\n"
            f"{pad} {f(values[5])};{f(values[6])};{f(values[7])};;\n"
            f"{pad} {f(values[8])};{f(values[9])};{f(values[10])};;\n"
            f"{pad}}}\n")


def text_mesh(mesh, indent):
    pad = " " * indent
    normals, normalFaces = mesh_normals(mesh)
    out = f"{pad}Mesh {mesh['name']} {{\n"
    out += f"{pad} {len(mesh['positions'])};\n{text_vectors(mesh['positions'])}\n"
    out += f"{pad} {len(mesh['faces'])};\n{text_faces(mesh['faces'])}\n"
    out += f"{pad} MeshMaterialList {{\n{pad}  {len(mesh['materials'])};\n{pad}  {len(mesh['faceMaterials'])};\n"
    out += f"{pad}  " + ",".join(str(m) for m in mesh["faceMaterials"]) + ";\n"
    for name in mesh["materials"]:
        out += text_material(name, MATERIALS[name], indent + 2)
    out += f"{pad} }}\n"
    out += f"{pad} MeshNormals {{\n{pad}  {len(normals)};\n{text_vectors(normals)}\n"
    out += f"{pad}  {len(normalFaces)};\n{text_faces(normalFaces)}\n{pad} }}\n"
    out += f"{pad} MeshTextureCoords {{\n{pad}  {len(mesh['uvs'])};\n{text_vectors(mesh['uvs'])}\n{pad} }}\n"
    return out + f"{pad}}}\n"


def text_frame(frame, indent):
    name, matrix, mesh, children = frame
    pad = " " * indent
    out = f"{pad}Frame {name} {{\n"
    out += f"{pad} FrameTransformMatrix {{\n{pad}  {text_floats(matrix)};;\n{pad} }}\n"
    if mesh:
        out += text_mesh(mesh, indent + 1)
    for child in children:
        out += text_frame(child, indent + 1)
    return out + f"{pad}}}\n"


def text_animation():
    out = f"AnimationSet {ANIMATION['set']} {{\n Animation {{\n  {{{ANIMATION['frame']}}}\n"
    for keyType, keys in ANIMATION["keys"]:
        rows = ["   %d;%d;%s;;" % (time, len(values), text_floats(values)) for time, values in keys]
        out += f"  AnimationKey {{\n   {keyType};\n   {len(keys)};\n" + ",\n".join(rows) + ";\n  }\n"
    return out + " }\n}\n"


def text_form():
    out = "xof 0303txt 0032\n\n"
    out += f"AnimTicksPerSecond {{\n {TICKS_PER_SECOND};\n}}\n\n"
    out += text_frame(FRAMES, 0) + "\n" + text_animation()
    return out.encode("ascii")


# ---------------------------------------------------------------------------------------------
# Binary form: the same objects as tokens
# ---------------------------------------------------------------------------------------------

TOKEN_NAME, TOKEN_INTEGER_LIST, TOKEN_FLOAT_LIST, TOKEN_OBRACE, TOKEN_CBRACE = 1, 6, 7, 10, 11


def b_name(name):
    raw = name.encode("ascii")
    return struct.pack("<HI", TOKEN_NAME, len(raw)) + raw


def b_open(template, name=None):
    return b_name(template) + (b_name(name) if name else b"") + struct.pack("<H", TOKEN_OBRACE)


def b_close():
    return struct.pack("<H", TOKEN_CBRACE)


def b_ints(values):
    return struct.pack("<HI", TOKEN_INTEGER_LIST, len(values)) + b"".join(struct.pack("<I", v) for v in values)


def b_floats(values):
    return struct.pack("<HI", TOKEN_FLOAT_LIST, len(values)) + b"".join(struct.pack("<f", v) for v in values)


def b_faces(faces):
    values = [len(faces)]
    for face in faces:
        values += [len(face)] + list(face)
    return b_ints(values)


def b_mesh(mesh):
    normals, normalFaces = mesh_normals(mesh)
    out = b_open("Mesh", mesh["name"])
    out += b_ints([len(mesh["positions"])]) + b_floats([v for p in mesh["positions"] for v in p])
    out += b_faces(mesh["faces"])
    out += b_open("MeshMaterialList")
    out += b_ints([len(mesh["materials"]), len(mesh["faceMaterials"])] + mesh["faceMaterials"])
    for name in mesh["materials"]:
        out += b_open("Material", name) + b_floats(MATERIALS[name]) + b_close()
    out += b_close()
    out += b_open("MeshNormals")
    out += b_ints([len(normals)]) + b_floats([v for n in normals for v in n]) + b_faces(normalFaces)
    out += b_close()
    out += b_open("MeshTextureCoords")
    out += b_ints([len(mesh["uvs"])]) + b_floats([v for uv in mesh["uvs"] for v in uv]) + b_close()
    return out + b_close()


def b_frame(frame):
    name, matrix, mesh, children = frame
    out = b_open("Frame", name)
    out += b_open("FrameTransformMatrix") + b_floats(matrix) + b_close()
    if mesh:
        out += b_mesh(mesh)
    for child in children:
        out += b_frame(child)
    return out + b_close()


def b_animation():
    out = b_open("AnimationSet", ANIMATION["set"]) + b_open("Animation")
    out += struct.pack("<H", TOKEN_OBRACE) + b_name(ANIMATION["frame"]) + b_close()
    for keyType, keys in ANIMATION["keys"]:
        out += b_open("AnimationKey") + b_ints([keyType, len(keys)])
        for time, values in keys:
            out += b_ints([time, len(values)]) + b_floats(values)
        out += b_close()
    return out + b_close() + b_close()


def binary_form():
    out = b"xof 0303bin 0032"
    out += b_open("AnimTicksPerSecond") + b_ints([TICKS_PER_SECOND]) + b_close()
    return out + b_frame(FRAMES) + b_animation()


# ---------------------------------------------------------------------------------------------
# MSZIP compression: the 16-byte header with "tzip"/"bzip", the uncompressed size of the whole file
# (header included), then blocks of at most 32 KiB, each: uncompressed size, compressed size, "CK",
# raw deflate data. Each block may refer back into the previous block's output.
# ---------------------------------------------------------------------------------------------

def compressed(data, kind):
    header = data[:8] + kind + data[12:16]
    body = data[16:]
    out = header + struct.pack("<I", len(data))
    for start in range(0, len(body), 32768):
        chunk = body[start:start + 32768]
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = b"CK" + packer.compress(chunk) + packer.flush()
        out += struct.pack("<HH", len(chunk), len(packed)) + packed
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "fixtures", "meshes")
    os.makedirs(folder, exist_ok=True)
    text, binary = text_form(), binary_form()
    files = {
        "tent.x": text,
        "tent-bin.x": binary,
        "tent-tzip.x": compressed(text, b"tzip"),
        "tent-bzip.x": compressed(binary, b"bzip"),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
