#!/bin/sh
# How the batch job scales: N photo-like JPEG layers of M megapixels, each at
# 50% over white, written as a JPEG. Prints the median wall-clock time, CPU
# time and peak memory of each size, and the time per layer-megapixel; with
# TOLLVANE_REFERENCE_EXE set, the same jobs with that executable side by
# side (shuffled together), and the ratio.
# Needs: ImageMagick's convert for the inputs, and a Release build in build/.
# Usage: bench/scaling.sh [rounds] [LAYERSxMP ...]   (default 3; a spread up to 32 x 24)
set -e
cd "$(dirname "$0")/.."
reps=${1:-3}
[ $# -gt 0 ] && shift
sizes=${*:-"1x1 8x1 32x1 1x6 8x6 16x6 32x6 1x24 8x24 32x24 1x50 4x50"}
work=${TOLLVANE_SCALING_DIR:-/tmp/tollvane-scaling}
mkdir -p "$work"
exe=${TOLLVANE_EXE:-$(pwd)/build/tollvane}
[ -x "$exe" ] || { echo "build/tollvane is missing: run scripts/build first" >&2; exit 1; }

# Four distinct inputs per size (layers repeat them): seeded plasma,
# enlarged, with a little grain; sizes of a 3:2 photo.
for mp in $(for s in $sizes; do echo "${s#*x}"; done | sort -un); do
  w=$(python3 -c "import math; print(round(math.sqrt($mp * 1e6 * 1.5)))")
  h=$(python3 -c "import math; print(round(math.sqrt($mp * 1e6 / 1.5)))")
  for i in 1 2 3 4; do
    f="$work/mp${mp}_$i.jpg"
    [ -f "$f" ] || convert -seed "$i" -size 600x400 plasma:fractal -blur 0x1 -resize "${w}x${h}!" \
      -attenuate 0.2 +noise Gaussian -quality 90 "$f"
  done
done

python3 - "$reps" "$exe" "${TOLLVANE_REFERENCE_EXE:-}" "$work" $sizes <<'PY'
import os, random, statistics, subprocess, sys, time
reps, exe, ref, work, sizes = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
exes = {"tollvane": exe, **({"reference": ref} if ref else {})}
jobs = []
for size in sizes:
    layers, mp = map(int, size.split("x"))
    ins = [f"{work}/mp{mp}_{i % 4 + 1}.jpg" for i in range(layers)]
    for name, e in exes.items():
        jobs.append(((size, name), [e, "-Alpha", "128", "-Inn", *ins, "-Out", f"{work}/out_{name}.jpg", "-Close"]))
runs = {key: [] for key, _ in jobs}
for _ in range(reps):
    random.shuffle(jobs)
    for key, cmd in jobs:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
        _, status, use = os.wait4(p.pid, 0)
        if status != 0:
            sys.exit(f"{key} failed (status {status})")
        runs[key].append((time.perf_counter() - t0, use.ru_utime, use.ru_stime, use.ru_maxrss / 1024))
print(f"{'layers x MP':<12}{'median s':>9}{'user s':>8}{'sys s':>7}{'peak MB':>8}{'ms/layer-MP':>12}" +
      (f"{'reference s':>12}{'ref peak MB':>12}{'ratio':>7}" if ref else ""))
for size in sizes:
    layers, mp = map(int, size.split("x"))
    m = [statistics.median(r[i] for r in runs[(size, "tollvane")]) for i in range(4)]
    line = f"{size:<12}{m[0]:9.3f}{m[1]:8.3f}{m[2]:7.3f}{m[3]:8.0f}{m[0] * 1e3 / (layers * mp):12.1f}"
    if ref:
        r = [statistics.median(x[i] for x in runs[(size, "reference")]) for i in range(4)]
        line += f"{r[0]:12.3f}{r[3]:12.0f}{m[0] / r[0]:7.2f}"
    print(line)
print(f"(medians of {reps} shuffled rounds)")
PY
