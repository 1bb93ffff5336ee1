#!/usr/bin/env python3
"""Plots the grain scan CSV (block, restart, scan, base) as a PNG, with no plotting library.

    plot_grain_scan.py grain_scan.csv grain_scan.png

Top band: the recorder's restart value; below: scan position (blue) and base position (red)
in samples over control blocks.
"""
import csv
import struct
import sys
import zlib


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    rows = list(csv.DictReader(open(sys.argv[1])))
    blocks = [int(r["block"]) for r in rows]
    series = {k: [float(r[k]) for r in rows] for k in ("restart", "scan", "base")}
    width, height, band = 1000, 420, 60
    pixels = bytearray([255] * (width * height * 3))

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            i = (y * width + x) * 3
            pixels[i:i + 3] = bytes(colour)

    top = max(max(series["scan"]), max(series["base"]), 1.0)
    rmax = max(max(series["restart"]), 1.0)
    last = max(blocks[-1], 1)
    for b, z, s, p in zip(blocks, series["restart"], series["scan"], series["base"]):
        x = int(b * (width - 1) / last)
        put(x, band - 5 - int(z / rmax * (band - 15)), (0, 150, 0))
        put(x, height - 1 - int(s / top * (height - band - 10)), (0, 0, 220))
        put(x, height - 1 - int(p / top * (height - band - 10)), (220, 0, 0))
    for x in range(width):
        put(x, band, (160, 160, 160))
    png(sys.argv[2], width, height, pixels)


if __name__ == "__main__":
    main()
