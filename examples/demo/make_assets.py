#!/usr/bin/env python3
"""Draws the demo's small pictures (committed PNGs; run again only to change them)."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
           chunk(b"IEND", b""))
    with open(os.path.join(HERE, "assets", name), "wb") as f:
        f.write(png)


MAGENTA = (255, 0, 255)  # the colour key of the keyed pictures


def tile(x, y):
    # A soft diagonal weave, 32 x 32, repeating seamlessly.
    d = ((x + y) // 8 + (x - y + 32) // 8) % 2
    shade = 236 if d else 246
    return (shade - 12, shade - 4, shade)


def logo(x, y):
    # A ringed disc on the key colour.
    dx, dy = x - 31.5, y - 31.5
    r = math.hypot(dx, dy)
    if r > 30:
        return MAGENTA
    if r > 24:
        return (30, 80, 160)
    t = int(255 * (y / 63))
    return (255, 200 - t // 3, 40 + t // 2)


def stripes(x, y):
    # Warm vertical bands, for blending over the shapes behind.
    band = (x // 12) % 3
    return [(220, 60, 60), (240, 200, 40), (60, 160, 90)][band]


def button(face, edge):
    def draw(x, y):
        if x < 2 or y < 2 or x >= 94 or y >= 30:
            return edge
        # A lit top half.
        k = 18 if y < 16 else 0
        return tuple(min(255, c + k) for c in face)
    return draw


def main():
    write_png("tile.png", 32, 32, tile)
    write_png("logo.png", 64, 64, logo)
    write_png("stripes.png", 96, 64, stripes)
    write_png("button_normal.png", 96, 32, button((70, 110, 190), (20, 40, 90)))
    write_png("button_hot.png", 96, 32, button((90, 150, 230), (20, 40, 90)))
    write_png("button_pressed.png", 96, 32, button((40, 70, 140), (10, 20, 60)))


if __name__ == "__main__":
    main()
