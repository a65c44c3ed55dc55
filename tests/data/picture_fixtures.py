#!/usr/bin/python3
# Makes the pictures of picture_import_test in the folder given, with the
# references the test compares against: Python Imaging's and ImageMagick's
# decodes, written as PAM (RGB_ALPHA, 8 bits).
#   picture_fixtures.py FOLDER CONVERT
import io
import struct
import subprocess
import sys

from PIL import Image, ImageCms, ImageOps

out, convert = sys.argv[1], sys.argv[2]


def path(name):
    return out + "/" + name


def pam(name, im):
    im = im.convert("RGBA")
    with open(path(name), "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % im.size)
        f.write(im.tobytes())


def magick(*args):
    subprocess.run([convert, *args], check=True)


# 7 x 5: every pixel differs, so any wrong turn or mirror shows.
base = Image.new("RGB", (7, 5))
base.putdata([(x * 36, y * 60, (x * 7 + y * 31) % 256) for y in range(5) for x in range(7)])

# Orientation: the eight values in JPEG (EXIF APP1), PNG (eXIf) and TIFF.
for o in range(1, 9):
    exif = Image.Exif()
    exif[0x0112] = o
    base.save(path("o%d.jpg" % o), quality=100, subsampling=0, exif=exif.tobytes())
    base.save(path("o%d.png" % o), exif=exif.tobytes())
    base.save(path("o%d.tif" % o), tiffinfo={274: o})
    for ext in ("jpg", "png"):
        im = Image.open(path("o%d.%s" % (o, ext)))
        im.load()
        pam("o%d.%s.pam" % (o, ext), ImageOps.exif_transpose(im))
    # Python Imaging's TIFF loader turns the picture itself, and exif_transpose
    # would turn it again: ImageMagick's -auto-orient is the TIFF reference.
    magick(path("o%d.tif" % o), "-auto-orient", path("o%d.tif.pam" % o))

# Transparency: a hole with garbage colour under it, one half-covered pixel.
hole = Image.new("RGBA", (9, 7))
px = []
for y in range(7):
    for x in range(9):
        inside = 3 <= x <= 5 and 2 <= y <= 4
        px.append((10, 20, 30, 0) if inside else (x * 25, y * 35, 200, 128 if (x, y) == (0, 0) else 255))
hole.putdata(px)
hole.save(path("hole.png"))
hole.save(path("hole.tif"))
hole.save(path("hole.webp"), lossless=True)
pal = Image.new("P", (9, 7))
pal.putpalette([0, 0, 0, 250, 10, 10, 10, 250, 10, 10, 10, 250] + [0] * (252 * 3))
pal.putdata([0 if 3 <= x <= 5 and 2 <= y <= 4 else 1 + (x + y) % 3 for y in range(7) for x in range(9)])
pal.save(path("hole.gif"), transparency=0)
pal.save(path("palette.png"), transparency=0)
for name in ("hole.png", "hole.tif", "hole.webp", "hole.gif", "palette.png"):
    pam(name + ".pam", Image.open(path(name)))
base.save(path("opaque.png"))

# 16-bit TIFFs with alpha, interleaved and planar, from a 16-bit PAM whose
# values sit near the halves, where truncating and rounding differ.
w, h = 16, 4
samples = []
for i in range(w * h):
    for c in range(4):
        v = (i * 4 + c) * 257 + 129 + (c * 40)
        samples.append(65535 if c == 3 and i % 5 else min(v, 65535) if c < 3 else (i * 1021) % 65536)
with open(path("deep.pam"), "wb") as f:
    f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
    f.write(struct.pack(">%dH" % len(samples), *samples))
magick(path("deep.pam"), "-depth", "16", "-define", "tiff:alpha=unassociated", path("deep.tif"))
magick(path("deep.pam"), "-depth", "16", "-define", "tiff:alpha=unassociated", "-interlace", "plane",
       path("deep_planar.tif"))
magick(path("deep.pam"), "-alpha", "off", "-depth", "16", "-interlace", "plane", path("deep_rgb_planar.tif"))
# ImageMagick's own 8-bit reduction is not rounded to nearest: the test
# rounds its 16-bit decode.
for name in ("deep.tif", "deep_planar.tif", "deep_rgb_planar.tif"):
    magick(path(name), "-depth", "16", path(name + ".pam"))


# Colour profiles: an Adobe RGB (1998) profile built here (matrix and gamma
# 2.2 curves), padded so that a JPEG carries it in several APP2 chunks.
def s15(v):
    return struct.pack(">i", round(v * 65536))


def xyz(x, y, z):
    return b"XYZ " + b"\0" * 4 + s15(x) + s15(y) + s15(z)


def profile(pad):
    curve = b"curv" + b"\0" * 4 + struct.pack(">IH", 1, 563) + b"\0\0"
    tags = [(b"wtpt", xyz(0.9642, 1.0, 0.8249)), (b"rXYZ", xyz(0.6097, 0.3111, 0.0195)),
            (b"gXYZ", xyz(0.2053, 0.6257, 0.0609)), (b"bXYZ", xyz(0.1492, 0.0632, 0.7446)),
            (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve)]
    if pad:
        tags.append((b"zzzz", b"zzzz" + b"\0" * (pad - 4)))
    offset = 128 + 4 + 12 * len(tags)
    table, data = b"", b""
    for sig, body in tags:
        table += sig + struct.pack(">II", offset + len(data), len(body))
        data += body + b"\0" * (-len(body) % 4)
    size = offset + len(data)
    head = struct.pack(">I4sI4s4s4s", size, b"none", 0x02100000, b"mntr", b"RGB ", b"XYZ ")
    head += b"\0" * 12 + b"acsp" + b"\0" * 24 + struct.pack(">I", 0) + s15(0.9642) + s15(1.0) + s15(0.8249)
    head += b"\0" * (128 - len(head))
    return head + struct.pack(">I", len(tags)) + table + data


adobe = profile(100000)
with open(path("srgb.icc"), "wb") as f:
    f.write(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())
vivid = Image.new("RGB", (48, 32))
vivid.putdata([(x * 5 + 10, 255 - y * 7, (x * y) % 256 if x % 3 else 255) for y in range(32) for x in range(48)])
vivid.save(path("adobe.jpg"), quality=95, icc_profile=adobe)
vivid.save(path("adobe.png"), icc_profile=profile(0))
vivid.save(path("adobe.tif"), icc_profile=profile(0))
vivid.save(path("plain.jpg"), quality=95)
for name in ("adobe.jpg", "adobe.png", "adobe.tif"):
    magick(path(name), "-intent", "Perceptual", "-profile", path("srgb.icc"), path(name + ".pam"))
# The same picture with its profile damaged: it opens as if it had none.
vivid.save(path("broken_profile.jpg"), quality=95, icc_profile=b"\0\0\0\x90garbage" + b"\xff" * 200)
# CMYK JPEGs: ImageMagick's (an Adobe marker, inverted inks) against its own
# conversion without a profile.
magick(path("opaque.png"), "-resize", "48x32!", "-colorspace", "CMYK", path("cmyk.jpg"))
magick(path("cmyk.jpg"), "-colorspace", "sRGB", path("cmyk.jpg.pam"))
