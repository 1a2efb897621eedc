#!/usr/bin/env python3
"""Draws the programs' icon, windows/labgen.ico: a blue tile with a white bar chart over a
white axis, at 16, 24, 32 and 48 pixels as 32-bit images with their alpha channel and at 256
pixels as a PNG image (as Windows takes its largest size).

    windows/make_icon.py windows/labgen.ico
    windows/make_icon.py preview.png 48         (one size as a PNG file, to look at)
"""

import struct
import sys
import zlib

TILE = (0x97, 0x57, 0x2B)  # blue (the bytes in blue, green, red order)
EDGE = (0x6A, 0x3C, 0x1C)
WHITE = (0xFF, 0xFF, 0xFF)
BARS = (0.45, 0.75, 0.55, 0.9)  # the heights of the bars, as parts of the chart's height


def pixel(x, y, size):
    """The colour and opacity at (x, y), y from the top, in an image of `size` pixels."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    radius = 0.16
    # The tile: a square with rounded corners, and its edge a little darker.
    cx = min(max(u, radius), 1 - radius)
    cy = min(max(v, radius), 1 - radius)
    distance = ((u - cx) ** 2 + (v - cy) ** 2) ** 0.5
    if distance > radius:
        return None
    colour = EDGE if distance > radius - 1.2 / size or min(u, v, 1 - u, 1 - v) < 1.2 / size \
        else TILE
    left, right, bottom, top = 0.18, 0.82, 0.80, 0.18
    axis = max(1.0 / size, 0.045)
    if left <= u <= right and bottom <= v <= bottom + axis:
        return WHITE
    width = (right - left) / len(BARS)
    for i, height in enumerate(BARS):
        x0 = left + i * width + width * 0.15
        x1 = left + (i + 1) * width - width * 0.15
        if x0 <= u <= x1 and bottom - height * (bottom - top) <= v < bottom:
            return WHITE
    return colour


def image(size):
    """A BITMAPINFOHEADER, the rows bottom up in BGRA, and the transparency mask (unused with
    alpha, all zero)."""
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            colour = pixel(x, y, size)
            row += bytes((0, 0, 0, 0)) if colour is None else bytes(colour) + b"\xff"
        rows.append(bytes(row))
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         size * size * 4 + mask_row * size, 0, 0, 0, 0)
    return header + b"".join(rows) + bytes(mask_row * size)


def png(size):
    """The image as a PNG file: RGBA rows top down, each after its filter byte 0."""
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            colour = pixel(x, y, size)
            raw += bytes((0, 0, 0, 0)) if colour is None else bytes(reversed(colour)) + b"\xff"

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icon(sizes=(16, 24, 32, 48, 256)):
    images = [png(size) if size >= 256 else image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(png(int(sys.argv[2])) if len(sys.argv) > 2 else icon())
