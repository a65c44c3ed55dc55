#!/bin/sh
# The batch job against its peers: eight photo-like 3000x2000 JPEG layers,
# each at 50% over white, written as a JPEG of quality 90 with 4:2:0 chroma.
# Times Tollvane, ImageMagick, libvips (its C API) and a floor of our own
# (bench/floor_blend.c: libjpeg-turbo decoding every input on two threads,
# a plain blend, one encode), each round in a new random order so that no job
# always inherits the same predecessor's warm or cold pages. Prints the
# median wall-clock time, CPU time and peak memory of each job and its ratio
# to Tollvane's.
# Needs: scripts/install-deps --bench, and a Release build in build/.
# Usage: bench/peers.sh [rounds] (default 7)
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

build() {  # build NAME SOURCE FLAGS...
  name=$1 src=$2
  shift 2
  if [ ! -x "$work/$name" ] || [ "$src" -nt "$work/$name" ]; then
    cc -O2 -o "$work/$name" "$src" "$@"
  fi
}
build vips_blend bench/vips_blend.c $(pkg-config --cflags --libs vips)
build floor_blend bench/floor_blend.c -ljpeg -lpthread

ins="$work/in1.jpg $work/in2.jpg $work/in3.jpg $work/in4.jpg $work/in5.jpg $work/in6.jpg $work/in7.jpg $work/in8.jpg"
magick_args="-size 3000x2000 xc:white"
for i in 8 7 6 5 4 3 2 1; do  # bottom layer first: in8 over white, ..., in1 last
  magick_args="$magick_args $work/in$i.jpg -compose blend -define compose:args=50 -composite"
done

python3 - "$reps" <<PY
import os, random, statistics, subprocess, sys, time
reps = int(sys.argv[1])
jobs = {
    "tollvane": ["$exe", "-Alpha", "128", "-Inn", *"$ins".split(), "-Out", "$work/out_tollvane.jpg", "-Close"],
    "magick": ["convert", *"$magick_args".split(), "-quality", "90", "-sampling-factor", "2x2",
               "$work/out_magick.jpg"],
    "vips": ["$work/vips_blend", "$work/out_vips.jpg", *"$ins".split()],
    "floor": ["$work/floor_blend", "$work/out_floor.jpg", *"$ins".split()],
}
runs = {name: [] for name in jobs}
for _ in range(reps):
    order = list(jobs)
    random.shuffle(order)
    for name in order:
        t0 = time.perf_counter()
        p = subprocess.Popen(jobs[name], stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
        if status != 0:
            sys.exit(f"{name} failed (status {status})")
        runs[name].append((wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024))
med = {n: [statistics.median(r[i] for r in v) for i in range(3)] for n, v in runs.items()}
base = med["tollvane"][0]
print(f"{'job':<10} {'median s':>9} {'min s':>7} {'cpu s':>7} {'peak MB':>8} {'vs tollvane':>12}")
for name in jobs:
    wall, cpu, rss = med[name]
    print(f"{name:<10} {wall:9.3f} {min(r[0] for r in runs[name]):7.3f} {cpu:7.3f} {rss:8.0f} {wall / base:11.2f}x")
print(f"tollvane / floor {base / med['floor'][0]:.2f}x, tollvane / vips {base / med['vips'][0]:.2f}x "
      f"(medians of {reps} shuffled rounds)")
PY
