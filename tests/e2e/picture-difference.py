#!/usr/bin/env python3
"""Compares two PNG pictures pixel by pixel and prints "DIFFERING TOTAL": how many pixels differ
in any channel by more than THRESHOLD (default 0), of how many. Pictures of different sizes differ
in every pixel. Reads 8-bit RGB and RGBA PNGs without interlacing, as scrot writes them.

Usage: picture-difference.py PNG PNG [THRESHOLD]
"""
import struct
import sys
import zlib

CHANNELS = {2: 3, 6: 4}  # PNG colour type: channels per pixel


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def unfilter(data, width, height, channels):
    stride = width * channels
    rows, previous, offset = [], bytearray(stride), 0
    for _ in range(height):
        kind, row = data[offset], bytearray(data[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG row filter {kind}")
        rows.append(bytes(row))
        previous = row
    return rows


def read_png(path):
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    offset, compressed, header = 8, b"", None
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
    channels = CHANNELS[colour]
    rows = unfilter(zlib.decompress(compressed), width, height, channels)
    # RGB alone, so that an RGB and an RGBA take of the same window compare equal.
    pixels = [[row[x * channels:x * channels + 3] for x in range(width)] for row in rows]
    return width, height, pixels


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[-1])
    threshold = int(sys.argv[3]) if len(sys.argv) == 4 else 0
    first, second = read_png(sys.argv[1]), read_png(sys.argv[2])
    total = max(first[0] * first[1], second[0] * second[1])
    if first[:2] != second[:2]:
        print(total, total)
        return
    differing = sum(
        1
        for row_a, row_b in zip(first[2], second[2])
        for a, b in zip(row_a, row_b)
        if max(abs(x - y) for x, y in zip(a, b)) > threshold)
    print(differing, total)


if __name__ == "__main__":
    main()
