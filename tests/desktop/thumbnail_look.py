#!/usr/bin/env python3
"""Checks a thumbnail PNG against a flattened picture (24-bit BMP) shrunk
by block means, with decoders and a model of its own (standard library only).

Usage: thumbnail_look.py THUMB.png FLAT.bmp SIZE
The thumbnail's longer side is SIZE (the other Round(other * SIZE / longer),
halves to even, at least 1; a picture that fits keeps its size), and pixel
(x, y) is the mean, rounded half up, of the picture's block of columns
[x*w/tw, (x+1)*w/tw) and rows [y*h/th, (y+1)*h/th). Exit 0 when they agree.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        sys.exit(f"{path}: PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    pixels = [[tuple(r[x * channels:x * channels + 3]) for x in range(width)] for r in rows]
    alpha = [r[x * channels + 3] for r in rows for x in range(width)] if channels == 4 else []
    if any(a != 255 for a in alpha):
        sys.exit(f"{path}: the thumbnail is not opaque")
    return width, height, pixels


def read_bmp(path):
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[10:14])[0]
    width, height = struct.unpack("<ii", data[18:26])
    bits = struct.unpack("<H", data[28:30])[0]
    if bits != 24:
        sys.exit(f"{path}: a {bits}-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        at = offset + (abs(height) - 1 - y if height > 0 else y) * stride
        rows.append([(data[at + 3 * x + 2], data[at + 3 * x + 1], data[at + 3 * x])
                     for x in range(width)])
    return width, abs(height), rows


def shrink(width, height, rows, size):
    longer = max(width, height)
    tw, th = width, height
    if longer > size:
        side = lambda other: max(1, round(other * size / longer))
        tw = size if width >= height else side(width)
        th = size if height > width else side(height)
    out = []
    for y in range(th):
        top, bottom = y * height // th, (y + 1) * height // th
        line = []
        for x in range(tw):
            left, right = x * width // tw, (x + 1) * width // tw
            n = (right - left) * (bottom - top)
            sums = [0, 0, 0]
            for sy in range(top, bottom):
                for sx in range(left, right):
                    for c in range(3):
                        sums[c] += rows[sy][sx][c]
            line.append(tuple((2 * s + n) // (2 * n) for s in sums))
        out.append(line)
    return tw, th, out


def main():
    thumb, flat, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    w, h, got = read_png(thumb)
    tw, th, want = shrink(*read_bmp(flat), size)
    if (w, h) != (tw, th):
        sys.exit(f"{thumb}: {w} x {h}, expected {tw} x {th}")
    bad = [(x, y) for y in range(th) for x in range(tw) if got[y][x] != want[y][x]]
    if bad:
        x, y = bad[0]
        sys.exit(f"{thumb}: {len(bad)} pixels differ, first at ({x}, {y}): "
                 f"{got[y][x]} instead of {want[y][x]}")
    print(f"{thumb}: {w} x {h}, every pixel as expected")


main()
