#!/bin/sh
# Colour reduction of the GIF writer against its peers: ImageMagick's
# default GIF conversion (dithered) and Python Imaging's median cut
# (undithered), on generated gradients and plasmas and on the photographs
# that ImageMagick's documentation package ships. Ours is run twice: as it
# writes by default (dithered when the picture has more than 256 colours)
# and with -Dither off ("plain"). Prints per picture the number of colours
# and, for each result against the original (lower is better), the mean
# absolute error per channel and the banding: the same error after a 9 x 9
# box blur of both, which counts bands and not grain. Then the time of our
# batch conversion of a 6-megapixel picture to GIF, dithered and not
# (median of 5, decoding and encoding included).
# Needs: scripts/install-deps --bench, and a Release build in build/.
set -e
cd "$(dirname "$0")/.."
work=${TOLLVANE_GIF_DIR:-/tmp/tollvane-gif-quality}
mkdir -p "$work"
exe=${TOLLVANE_EXE:-$(pwd)/build/tollvane}
convert=${CONVERT:-/usr/bin/convert}
python=${PYTHON:-/usr/bin/python3}
photos=/usr/share/doc/imagemagick-6-common/html/images
[ -x "$exe" ] || { echo "build/tollvane is missing: run scripts/build first" >&2; exit 1; }

# The inputs, as PNG.
"$python" - "$work" <<'EOF'
import math, sys
from PIL import Image
work = sys.argv[1]
def save(name, w, h, f):
    im = Image.new("RGB", (w, h))
    im.putdata([f(x, y, w, h) for y in range(h) for x in range(w)])
    im.save(f"{work}/{name}.png")
def clamp(v):
    return max(0, min(255, int(v)))
def plasma(x, y, w, h):
    u, v = x / 17.0, y / 13.0
    s = math.sin(u) + math.sin(v * 0.8 + u * 0.3) + math.sin(math.hypot(x - w / 2, y - h / 3) / 9.0)
    return (clamp(127.5 + 42 * s), clamp(127.5 + 42 * math.sin(s * 1.7 + 1) + 40 * math.cos(v)),
            clamp(127.5 + 42 * math.cos(s * 1.3) + 40 * math.sin(u * 0.7)))
save("plasma", 120, 80, plasma)
save("plasma-large", 640, 480, lambda x, y, w, h: plasma(x / 4, y / 4, w / 4, h / 4))
save("ramp", 300, 200, lambda x, y, w, h: (255 * x // (w - 1), 255 * y // (h - 1), 255 - 255 * (x + y) // (w + h - 2)))
save("sky", 400, 300, lambda x, y, w, h: (clamp(40 + 80 * y / h + 10 * x / w), clamp(90 + 100 * y / h), clamp(200 + 50 * y / h - 20 * x / w)))
save("grey-ramp", 512, 64, lambda x, y, w, h: (x // 2, x // 2, x // 2))
EOF
pictures="plasma plasma-large ramp sky grey-ramp"
for p in bluebells_clipped rose examples frame sprite; do
  if [ -f "$photos/$p.jpg" ]; then
    "$convert" "$photos/$p.jpg" -type TrueColor "$work/photo-$p.png"
    pictures="$pictures photo-$p"
  fi
done

for p in $pictures; do
  "$exe" -Inn "$work/$p.png" -Out "$work/$p-ours.gif" -Close >/dev/null
  "$exe" -Inn "$work/$p.png" -Dither off -Out "$work/$p-plain.gif" -Close >/dev/null
  "$convert" "$work/$p.png" "$work/$p-magick.gif"
done

"$python" - "$work" $pictures <<'EOF'
import sys
from PIL import Image, ImageFilter
work, pictures = sys.argv[1], sys.argv[2:]
def mae(a, b):
    pa, pb = a.tobytes(), b.tobytes()
    return sum(abs(x - y) for x, y in zip(pa, pb)) / len(pa)
def banding(a, b):
    f = ImageFilter.BoxBlur(4)
    return mae(a.filter(f), b.filter(f))
cols = ["ours", "plain", "magick", "pil-mc"]
print(f"{'':33} {'mean error':^35}  {'banding (blurred error)':^35}")
print(f"{'picture':24} {'colours':>8} " + " ".join(f"{c:>8}" for c in cols) + "  " +
      " ".join(f"{c:>8}" for c in cols))
worse = 0
for p in pictures:
    src = Image.open(f"{work}/{p}.png").convert("RGB")
    colours = len(src.getcolors(1 << 24))
    res = [Image.open(f"{work}/{p}-{k}.gif").convert("RGB") for k in ("ours", "plain", "magick")]
    res.append(src.quantize(256, method=Image.Quantize.MEDIANCUT).convert("RGB"))
    err = [mae(src, r) for r in res]
    band = [banding(src, r) for r in res]
    # Undithered against the undithered peer by error; the default against
    # both peers by banding.
    flag = "" if err[1] <= err[3] and band[0] <= min(band[2], band[3]) else "  <- worse"
    worse += bool(flag)
    print(f"{p:24} {colours:8} " + " ".join(f"{v:8.3f}" for v in err) + "  " +
          " ".join(f"{v:8.3f}" for v in band) + flag)
print("ours is no worse than the peers on every picture" if worse == 0 else f"ours is worse on {worse} picture(s)")
EOF

# Time: a 3000x2000 photograph-like picture (plasma enlarged, with grain).
big="$work/big.png"
[ -f "$big" ] || "$convert" -seed 3 -size 750x500 plasma:fractal -blur 0x1 -resize 3000x2000 \
  -attenuate 0.2 +noise Gaussian "$big"
for dither in on off; do
  times=""
  for i in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    "$exe" -Inn "$big" -Dither $dither -Out "$work/big-ours.gif" -Close >/dev/null
    t1=$(date +%s.%N)
    times="$times $(echo "$t1 - $t0" | bc)"
  done
  echo "3000x2000 PNG to GIF, ours, -Dither $dither: median $(echo $times | tr ' ' '\n' | sort -n | sed -n 3p) s (runs:$times)"
done
