#!/usr/bin/env bash
# Builds the tiny Windows savers in tests/fixtures/scr/ with mingw-w64. Each carries "DDS" 107 (a
# minimal show document), "DDS" 5 (a small PNG) and RT_RCDATA 77 (effect-like bytes). The results are
# committed; run this again only to change them (mingw-w64 is not a build dependency).
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/scr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

python3 - "$out" <<'PY'
import struct, sys, zlib
out = sys.argv[1]

def string(text):
    units = text.encode('utf-16-le')
    return b'\xff\xfe\xff' + bytes([len(text)]) + units

def u32(value):
    return struct.pack('<I', value)

document = (string('VNT v 4.0.0')
            + string('QX_SlideShow_Light') + u32(1) + u32(0) + u32(0)
            + string('QX_DocResManager') + u32(3) + u32(0) + u32(0) + u32(0) + u32(0))
open(f'{out}/tiny_document.bin', 'wb').write(document)

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

rows = b''.join(b'\x00' + b''.join(bytes([255, 64 * y, 64 * x, 255]) for x in range(4)) for y in range(4))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 6, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
open(f'{out}/loading.png', 'wb').write(png)

open(f'{out}/effect.bin', 'wb').write(bytes([0x01, 0x09, 0xFF, 0xFE]) + bytes(range(28)))
PY

root=$(pwd)
cat > "$work/saver.rc" <<RC
107 DDS "$root/$out/tiny_document.bin"
5 DDS "$root/$out/loading.png"
77 RCDATA "$root/$out/effect.bin"
RC
cat > "$work/saver.c" <<'C'
#include <windows.h>
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) { return 0; }
C

build() {  # build PREFIX OUTPUT
  "$1-windres" -O coff "$work/saver.rc" -o "$work/saver-$1.o"
  "$1-gcc" -Os -s -mwindows -Wl,--no-insert-timestamp "$work/saver.c" "$work/saver-$1.o" -o "$2"
}
build x86_64-w64-mingw32 "$out/tiny.scr"
build i686-w64-mingw32 "$out/tiny32.scr"
ls -l "$out"
