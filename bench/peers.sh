#!/bin/sh
# The batch job against its peers: eight photo-like 3000x2000 JPEG layers,
# each at 50% over white, written as a JPEG of quality 90. Times Tollvane,
# ImageMagick, libvips and the codec floor (libjpeg-turbo decoding the eight
# inputs and encoding one output-sized picture), interleaved and repeated;
# prints the median wall-clock time of each and its ratio to Tollvane's.
# Needs: scripts/install-deps --bench, and a Release build in build/.
# Usage: bench/peers.sh [repetitions] (default 7)
set -e
cd "$(dirname "$0")/.."
reps=${1:-7}
work=${TOLLVANE_PEERS_DIR:-/tmp/tollvane-peers-v2}
mkdir -p "$work"
exe=${TOLLVANE_EXE:-$(pwd)/build/tollvane}
[ -x "$exe" ] || { echo "build/tollvane is missing: run scripts/build first" >&2; exit 1; }

# Deterministic photo-like inputs: seeded plasma at a quarter of the size,
# enlarged (smooth areas and soft edges), with a little sensor grain.
for i in 1 2 3 4 5 6 7 8; do
  [ -f "$work/in$i.jpg" ] && continue
  convert -seed "$i" -size 750x500 plasma:fractal -blur 0x1 -resize 3000x2000 \
    -attenuate 0.2 +noise Gaussian -quality 90 "$work/in$i.jpg"
done
[ -f "$work/floor.bmp" ] || convert "$work/in1.jpg" -type TrueColor "BMP3:$work/floor.bmp"

if [ ! -x "$work/vips_blend" ] || [ bench/vips_blend.c -nt "$work/vips_blend" ]; then
  cc -O2 -o "$work/vips_blend" bench/vips_blend.c $(pkg-config --cflags --libs vips)
fi

ins="$work/in1.jpg $work/in2.jpg $work/in3.jpg $work/in4.jpg $work/in5.jpg $work/in6.jpg $work/in7.jpg $work/in8.jpg"
run_tollvane() { "$exe" -Alpha 128 -Inn $ins -Out "$work/out_tollvane.jpg" -Close; }
run_magick() {
  # bottom layer first: in8 over white, ..., in1 last
  convert -size 3000x2000 xc:white \
    "$work/in8.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in7.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in6.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in5.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in4.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in3.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in2.jpg" -compose blend -define compose:args=50 -composite \
    "$work/in1.jpg" -compose blend -define compose:args=50 -composite \
    -quality 90 "$work/out_magick.jpg"
}
run_vips() { "$work/vips_blend" "$work/out_vips.jpg" $ins; }
run_floor() {
  for f in $ins; do djpeg -outfile /dev/null "$f"; done
  cjpeg -quality 90 "$work/floor.bmp" >/dev/null
}

now() { date +%s%N; }
: >"$work/times.txt"
for r in $(seq "$reps"); do
  for job in tollvane magick vips floor; do
    t0=$(now)
    "run_$job"
    t1=$(now)
    echo "$job $(( (t1 - t0) / 1000 ))" >>"$work/times.txt"
  done
done

python3 - "$work/times.txt" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    job, us = line.split()
    times.setdefault(job, []).append(int(us) / 1e6)
base = statistics.median(times["tollvane"])
print(f"{'job':<10} {'median s':>9} {'min s':>7} {'max s':>7} {'vs tollvane':>12}")
for job in ["tollvane", "magick", "vips", "floor"]:
    t = times[job]
    m = statistics.median(t)
    print(f"{job:<10} {m:9.3f} {min(t):7.3f} {max(t):7.3f} {m / base:11.2f}x")
PY
