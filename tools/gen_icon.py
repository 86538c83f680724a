#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico (standard library only).

The picture: a rounded square in a blue gradient with a white magnifying glass. Every size is drawn
from the shapes themselves (no scaling of one bitmap), anti-aliased by sampling each pixel on a
grid. Sizes up to 48 are stored as 32-bit bitmaps with an AND mask, which every Windows version
reads; 256 is stored as PNG, as Windows expects for that size.

Usage: gen_icon.py <output .ico>     (the committed file is src/app/resources/kwensa.ico)
"""
import math
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PNG_FROM = 64  # sizes from here on are stored as PNG

TOP = (0x2B, 0x8C, 0xE6)     # gradient of the background, top to bottom
BOTTOM = (0x0B, 0x4A, 0xA8)
GLASS = (0xFF, 0xFF, 0xFF)
LENS = (0xCF, 0xE8, 0xFF)


def rounded_square(x, y, inset, radius):
    """Signed distance (negative inside) of a square of unit side with rounded corners."""
    cx = min(max(x, inset + radius), 1 - inset - radius)
    cy = min(max(y, inset + radius), 1 - inset - radius)
    return math.hypot(x - cx, y - cy) - radius


def segment(x, y, ax, ay, bx, by):
    """Distance of a point from the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def shade(x, y, size):
    """Colour and coverage of one sample point in unit coordinates; None outside the shape."""
    # Small icons get a thicker glass so that it stays readable at 16 pixels.
    small = size <= 24
    ring_r, ring_w = (0.25, 0.11) if small else (0.24, 0.075)
    cx, cy = 0.43, 0.43
    handle_w = 0.14 if small else 0.11
    hx0 = cx + (ring_r + ring_w / 2) * math.cos(math.pi / 4)
    if rounded_square(x, y, 0.03, 0.2 if small else 0.18) > 0:
        return None
    d = math.hypot(x - cx, y - cy)
    if abs(d - ring_r) <= ring_w / 2:
        return GLASS
    if segment(x, y, hx0, hx0, 0.80, 0.80) <= handle_w / 2:
        return GLASS
    if d < ring_r:
        return LENS
    t = y
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))


def render(size):
    """RGBA rows, top to bottom."""
    grid = 4 if size >= 64 else 6
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(grid):
                for sx in range(grid):
                    c = shade((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size, size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row.append(tuple(round(a / hits) for a in acc) + (round(255 * hits / (grid * grid)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bmp_entry(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def png_entry(rows):
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png_entry(rows) if size >= PNG_FROM else bmp_entry(rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
