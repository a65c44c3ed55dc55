#!/bin/sh
# Colour reduction of the GIF writer against its peers: ImageMagick's
# default GIF conversion and Python Imaging's median cut, on generated
# gradients and plasmas and on the photographs that ImageMagick's
# documentation package ships. Prints per picture the number of colours and
# the mean absolute error per channel of each result against the original
# (lower is better), then the time of our batch conversion of a 6-megapixel
# picture to GIF (median of 5, decoding and encoding included).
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
  "$convert" "$work/$p.png" "$work/$p-magick.gif"
done

"$python" - "$work" $pictures <<'EOF'
import sys
from PIL import Image
work, pictures = sys.argv[1], sys.argv[2:]
def mae(a, b):
    pa, pb = a.tobytes(), b.tobytes()
    return sum(abs(x - y) for x, y in zip(pa, pb)) / len(pa)
print(f"{'picture':24} {'colours':>8} {'ours':>7} {'magick':>7} {'pil-mc':>7}")
worse = 0
for p in pictures:
    src = Image.open(f"{work}/{p}.png").convert("RGB")
    colours = len(src.getcolors(1 << 24))
    ours = mae(src, Image.open(f"{work}/{p}-ours.gif").convert("RGB"))
    magick = mae(src, Image.open(f"{work}/{p}-magick.gif").convert("RGB"))
    pil = mae(src, src.quantize(256, method=Image.Quantize.MEDIANCUT).convert("RGB"))
    flag = "" if ours <= min(magick, pil) else "  <- worse"
    worse += bool(flag)
    print(f"{p:24} {colours:8} {ours:7.3f} {magick:7.3f} {pil:7.3f}{flag}")
print("ours is no worse than either peer on every picture" if worse == 0 else f"ours is worse on {worse} picture(s)")
EOF

# Time: a 3000x2000 photograph-like picture (plasma enlarged, with grain).
big="$work/big.png"
[ -f "$big" ] || "$convert" -seed 3 -size 750x500 plasma:fractal -blur 0x1 -resize 3000x2000 \
  -attenuate 0.2 +noise Gaussian "$big"
times=""
for i in 1 2 3 4 5; do
  t0=$(date +%s.%N)
  "$exe" -Inn "$big" -Out "$work/big-ours.gif" -Close >/dev/null
  t1=$(date +%s.%N)
  times="$times $(echo "$t1 - $t0" | bc)"
done
echo "3000x2000 PNG to GIF, ours: median $(echo $times | tr ' ' '\n' | sort -n | sed -n 3p) s (runs:$times)"
