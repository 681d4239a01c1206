#!/usr/bin/env python3
"""Draws the application icon (256 x 256, RGBA PNG): a rounded indigo tile
with a white lens ring. Run once; the PNG is committed."""
import math
import struct
import sys
import zlib

SIZE = 256
SEED = (0x3D, 0x5A, 0xFE)


def coverage(distance):
    """Anti-aliased coverage of a signed distance (negative is inside)."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_box(x, y, half, radius):
    qx = abs(x) - half + radius
    qy = abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def pixel(px, py):
    x = px + 0.5 - SIZE / 2
    y = py + 0.5 - SIZE / 2
    tile = coverage(rounded_box(x, y, 120, 48))
    shade = 1.0 - 0.25 * (py / SIZE)
    r, g, b = (c * shade for c in SEED)
    d = math.hypot(x, y + 4)
    ring = coverage(abs(d - 62) - 14)
    lens = coverage(d - 26)
    flash = coverage(math.hypot(x - 70, y + 72) - 10)
    white = max(ring, lens * 0.9, flash)
    r, g, b = (c + (255 - c) * white for c in (r, g, b))
    return int(r), int(g), int(b), int(255 * tile)


def png(path):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            row.extend(pixel(px, py))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    png(sys.argv[1] if len(sys.argv) > 1 else "kelvo_norra_camera/assets/icon/app_icon.png")
