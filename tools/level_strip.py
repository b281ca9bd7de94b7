#!/usr/bin/env python3
"""Writes docs/levels.png: the eight levels at their start, side by side in
two rows of four at half size, from the game's own headless screenshots.

Run: tools/level_strip.py BUILD_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")


def read_png(path):
    """RGB rows of an 8-bit RGB or RGBA PNG, as the game writes them."""
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA PNG is read here")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, prev, i = zlib.decompress(idat), width * channels, [], bytearray(width * channels), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = prev[x], prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, [bytes(r[k] for x in range(width) for k in range(x * channels, x * channels + 3)) for r in rows]


def half(width, height, rows):
    """Every 2 × 2 block averaged."""
    out = []
    for y in range(0, height - 1, 2):
        a, b = rows[y], rows[y + 1]
        out.append(bytes((a[i] + a[i + 3] + b[i] + b[i + 3] + 2) // 4 for x in range(0, width - 1, 2)
                         for i in range(x * 3, x * 3 + 3)))
    return width // 2, height // 2, out


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(build):
    tmp = tempfile.mkdtemp(prefix="levels-")
    tiles = []
    for n in range(1, 9):
        shot = os.path.join(tmp, f"Level_{n}.png")
        script = os.path.join(tmp, "script.txt")
        with open(script, "w") as f:
            f.write(f"frames 40\nscreenshot {shot}\nframes 1\n")
        subprocess.run([os.path.join(build, "dolphin"), "--headless", "--seed", "1", "--scene", f"Level_{n}",
                        "--data", tmp, "--script", script], check=True, capture_output=True)
        tiles.append(half(*read_png(shot)))
    w, h = tiles[0][0], tiles[0][1]
    rows = []
    for r in range(2):
        for y in range(h):
            rows.append(b"".join(tiles[r * 4 + c][2][y] for c in range(4)))
    out = os.path.join(ROOT, "docs", "levels.png")
    write_png(out, w * 4, h * 2, rows)
    print("wrote", out)


if __name__ == "__main__":
    main(sys.argv[1])
