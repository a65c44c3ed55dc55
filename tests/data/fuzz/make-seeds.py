#!/usr/bin/env python3
"""Writes the small seed files of the fuzz targets (one folder per reader) beside
this script. The JPEG seeds need cjpeg. The seeds with orientation tags,
transparency and colour profiles (o6.*, hole.*, icc.png, cmyk.jpg,
deep_planar.tif) are copies of pictures that ../picture_fixtures.py makes."""
import os
import struct
import subprocess
import zlib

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


def ppm(w, h):
    return b"P6\n%d %d\n255\n" % (w, h) + bytes((x * 37 + y * 11 + c * 90) & 255
                                                for y in range(h) for x in range(w) for c in range(3))


# JPEG: baseline, progressive, and grey with restart markers.
for name, args in (("baseline.jpg", []), ("progressive.jpg", ["-progressive"]),
                   ("grey-restart.jpg", ["-grayscale", "-restart", "1"])):
    jpg = subprocess.run(["cjpeg", "-quality", "75"] + args, input=ppm(16, 16),
                         capture_output=True, check=True).stdout
    save("jpeg", name, jpg)


def png(w, h, colour_type, bit_depth, raw_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", w, h, bit_depth, colour_type, 0, 0, 0)
    idat = zlib.compress(b"".join(b"\0" + r for r in raw_rows))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


save("png", "rgb.png", png(3, 2, 2, 8, [bytes(range(9)), bytes(range(9, 18))]))
save("png", "grey16.png", png(2, 2, 0, 16, [bytes([1, 2, 3, 4]), bytes([5, 6, 7, 8])]))

# GIF: one 1 x 1 frame on a 2 x 2 screen.
save("gif", "one-frame.gif", b"GIF89a\x02\x00\x02\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
     b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


def tiff(w, h, spp, bits, compression, data):
    """A little-endian TIFF of one strip."""
    strip = zlib.compress(data) if compression == 8 else data
    tags = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, bits), (259, 3, 1, compression),
            (262, 3, 1, 2 if spp == 3 else 1), (273, 4, 1, 0), (277, 3, 1, spp), (278, 4, 1, h),
            (279, 4, 1, len(strip))]
    ifd_size = 2 + 12 * len(tags) + 4
    data_at = 8 + ifd_size
    out = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(tags))
    for tag, kind, count, value in tags:
        value = data_at if tag == 273 else value
        out += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3
                                                        else struct.pack("<I", value))
    return out + struct.pack("<I", 0) + strip


save("tiff", "rgb-deflate.tif", tiff(3, 2, 3, 8, 8, bytes(range(18))))
save("tiff", "grey16.tif", tiff(2, 2, 1, 16, 1, bytes(range(8))))
