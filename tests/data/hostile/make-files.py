#!/usr/bin/env python3
"""Writes the crafted files of this folder: RIS files whose records share
bitmap data, which no writer of ours produces, and a picture that decodes
large. Run from this folder."""
import struct
import zlib


def bmp(w, h, fill):
    stride = (3 * w + 3) // 4 * 4
    pixels = bytes([fill]) * (stride * h)
    head = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return head + info + pixels


def ris(offsets, data, sizes=None):
    """A project with one record per image offset (and width x height);
    `data` follows the records."""
    n = len(offsets)
    out = bytearray(280 + 552 * n)
    out[0] = 17
    out[1:18] = b"RIS File Identity"
    struct.pack_into("<iiiii", out, 256, 1, len(out) + len(data), 280, 552, n)
    for i, at in enumerate(offsets):
        rec = 280 + 552 * i
        out[rec] = 1
        out[rec + 1] = ord("a") + i  # name "a", "b", ...
        struct.pack_into("<ii", out, rec + 520, *(sizes[i] if sizes else (4, 4)))
        out[rec + 530] = 255  # opaque
        out[rec + 539] = 1  # visible
        struct.pack_into("<i", out, rec + 532, -1)  # no transparent colour
        struct.pack_into("<ii", out, rec + 540, at, 0)  # image, no mask
    return bytes(out) + data


def png(w, h):
    """A grey picture: small on disk, w * h * 3 bytes decoded."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = (b"\0" + b"\x80" * w) * h  # filter byte, then grey samples
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    base = 280 + 552 * 2
    a = bytearray(bmp(4, 4, 0x40))  # 102 bytes at base
    inner = bmp(1, 1, 0x80)  # 58 bytes at base + 60, inside a's pixel rows
    a[60:] = inner[: len(a) - 60]
    data = bytes(a) + inner[len(a) - 60 :]
    files = {
        # Two records, one stream: every further record decodes it again.
        "shared-stream.ris": ris([base, base], bmp(4, 4, 0x40)),
        # The second stream starts inside the first one's pixels.
        "stream-inside-stream.ris": ris([base, base + 60], data, [(4, 4), (1, 1)]),
        # The second stream starts before the first and reaches into it.
        "stream-reaching-into-stream.ris": ris([base + 60, base], data, [(1, 1), (4, 4)]),
    }
    # A picture for the brush folder that decodes to more than a brush needs.
    files["large-brush.png"] = png(4200, 4200)
    for name, content in files.items():
        with open(name, "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
