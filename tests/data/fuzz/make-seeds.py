#!/usr/bin/env python3
"""Writes the small seed files of the fuzz targets (bmp/, ris/) beside this script."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def bmp(w, h, bpp, pixels, palette=b"", compression=0, info=40):
    data_off = 14 + info + len(palette)
    hdr = b"BM" + struct.pack("<IHHI", data_off + len(pixels), 0, 0, data_off)
    if info == 12:
        ih = struct.pack("<IHHHH", 12, w, h, 1, bpp)
    else:
        ih = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, len(pixels), 0, 0,
                         len(palette) // 4, 0)
    return hdr + ih + palette + pixels


def save(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


rgb24 = bmp(3, 2, 24, bytes(range(9)) + b"\0\0\0" + bytes(range(9, 18)) + b"\0\0\0")
save("bmp", "rgb24.bmp", rgb24)
pal8 = bytes([10, 20, 30, 0, 200, 210, 220, 0])
save("bmp", "rle8.bmp", bmp(4, 2, 8, bytes([2, 1, 0, 3, 0, 1, 1, 0, 0, 0, 0, 1]), pal8, compression=1))
save("bmp", "core4.bmp", bmp(3, 1, 4, bytes([0x10, 0x20, 0, 0]), b"\0\0\0\xff\xff\xff", info=12))

# A project of one 2 x 1 layer without mask.
image = bmp(2, 1, 24, bytes([1, 2, 3, 4, 5, 6, 0, 0]))
header = bytes([17]) + b"RIS File Identity" + bytes(238)
header += struct.pack("<iiiiiI", 1, 280 + 552 + len(image), 280, 552, 1, 0)
record = bytearray(552)
record[0] = 1
record[1:2] = b"a"
struct.pack_into("<iiii", record, 512, 0, 0, 2, 1)
record[530] = 255
struct.pack_into("<i", record, 532, -1)
record[539] = 1
struct.pack_into("<ii", record, 540, 280 + 552, 0)
save("ris", "one-layer.ris", header + bytes(record) + image)
