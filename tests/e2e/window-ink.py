#!/usr/bin/env python3
"""Reads a window's picture out of the framebuffer file that Xvfb -fbdir keeps (XWD format) and
prints, for the top band of ink (the digits row), each field's ink as "LEFT WIDTH" in pixels from
the window's left edge, one field a line, fields told apart by gaps of MIN_GAP or more blank
columns. The window's background is the colour of its top-left pixel.

Usage: window-ink.py FRAMEBUFFER X Y WIDTH HEIGHT MIN_GAP [PNG]  (PNG: also writes the picture)
"""
import struct
import sys
import zlib


def read_window(path, left, top, width, height):
    with open(path, "rb") as framebuffer:
        data = framebuffer.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line, colour_count = (
        fields[0], fields[11], fields[12], fields[19])
    if bits_per_pixel != 32:
        sys.exit(f"window-ink.py: {bits_per_pixel} bits a pixel, not 32")
    start = header_size + colour_count * 12
    rows = []
    for y in range(top, top + height):
        offset = start + y * bytes_per_line + left * 4
        line = data[offset:offset + width * 4]
        # Xvfb's 24-bit screens keep blue, green, red and a spare byte.
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 4)])
    return rows


def write_png(rows, path):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    raw = b"".join(b"\0" + b"".join(bytes(pixel) for pixel in row) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as picture:
        picture.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def top_band(rows, background):
    inked = [any(pixel != background for pixel in row) for row in rows]
    first = inked.index(True) if True in inked else None
    if first is None:
        return []
    last = first
    while last + 1 < len(rows) and inked[last + 1]:
        last += 1
    return rows[first:last + 1]


def fields_of(band, background, min_gap):
    columns = [any(row[x] != background for row in band) for x in range(len(band[0]))]
    fields, start, gap = [], None, 0
    for x, inked in enumerate(columns + [False] * min_gap):
        if inked:
            if start is None:
                start = x
            gap, end = 0, x
        elif start is not None:
            gap += 1
            if gap >= min_gap:
                fields.append((start, end - start + 1))
                start = None
    return fields


def main():
    path, *numbers = sys.argv[1:7]
    left, top, width, height, min_gap = map(int, numbers)
    rows = read_window(path, left, top, width, height)
    if len(sys.argv) > 7:
        write_png(rows, sys.argv[7])
    background = rows[0][0]
    band = top_band(rows, background)
    if band:
        for start, length in fields_of(band, background, min_gap):
            print(start, length)


main()
