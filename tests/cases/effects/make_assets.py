#!/usr/bin/env python3
"""Writes the pictures the effect and metafile cases use: a seed picture for the effects that
need one (effects/assets/seed.png) and a small enhanced metafile (pictures/assets/shapes.emf)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def seed_pixel(x, y):
    # A warm diagonal gradient with a bright disc and dark stripes: brightness and blue vary.
    inside = (x - 40) ** 2 + (y - 24) ** 2 < 14 ** 2
    if inside:
        return (250, 240, 200)
    if (x // 6) % 3 == 0:
        return (20, 30, 60)
    return ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256)


def emf_record(kind, body):
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf_header(total, records, handles):
    body = struct.pack("<4i", 0, 0, 99, 59)          # bounds in device pixels
    body += struct.pack("<4i", 0, 0, 2646, 1588)     # frame in 0.01 mm
    body += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, total, records, handles, 0, 0, 0, 0)
    body += struct.pack("<2i", 640, 480) + struct.pack("<2i", 169, 127)
    return emf_record(1, body)


def shapes_emf():
    records = [
        emf_record(39, struct.pack("<IIII", 1, 0, 0x0000FF, 0)),     # brush 1: red
        emf_record(37, struct.pack("<I", 1)),
        emf_record(38, struct.pack("<IIiiI", 2, 0, 1, 0, 0x000000)),  # pen 2: black
        emf_record(37, struct.pack("<I", 2)),
        emf_record(43, struct.pack("<4i", 0, 0, 50, 30)),             # rectangle
        emf_record(39, struct.pack("<IIII", 3, 0, 0xFF0000, 0)),     # brush 3: blue
        emf_record(37, struct.pack("<I", 3)),
        emf_record(42, struct.pack("<4i", 50, 30, 100, 60)),          # ellipse
        emf_record(14, struct.pack("<III", 0, 16, 20)),               # end of file
    ]
    body = b"".join(records)
    size = len(emf_header(0, 0, 0)) + len(body)
    return emf_header(size, len(records) + 1, 4) + body


def main():
    assets = os.path.join(HERE, "assets")
    os.makedirs(assets, exist_ok=True)
    write_png(os.path.join(assets, "seed.png"), 64, 48, seed_pixel)
    pictures = os.path.join(HERE, "..", "pictures", "assets")
    os.makedirs(pictures, exist_ok=True)
    with open(os.path.join(pictures, "shapes.emf"), "wb") as f:
        f.write(shapes_emf())


if __name__ == "__main__":
    main()
