#!/bin/sh
# Many projects on one machine: N small projects (the sample, 480 x 320 in
# four layers, stacked L times, under N names) rendered to JPEG by a serial
# shell loop, by GNU parallel -j J and by xargs -P J, in rotating order each
# round. Prints the median wall-clock time of each and the speed-ups, with
# the program's own worker threads as they are and with TOLLVANE_THREADS=1.
# Needs: GNU parallel (scripts/install-deps --bench) and a Release build in build/.
# Usage: bench/parallel.sh [rounds] [projects] [jobs] [L]   (default 5 200 2 1)
set -e
cd "$(dirname "$0")/.."
rounds=${1:-5} count=${2:-200} jobs=${3:-2} stack=${4:-1}
exe=${TOLLVANE_EXE:-$(pwd)/build/tollvane}
[ -x "$exe" ] || { echo "build/tollvane is missing: run scripts/build first" >&2; exit 1; }
command -v parallel >/dev/null || { echo "GNU parallel is missing: scripts/install-deps --bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/projects" "$work/out"
inputs=""
i=1
while [ $i -le "$stack" ]; do
  inputs="$inputs build/sample.ris"
  i=$((i + 1))
done
# shellcheck disable=SC2086 # one word per input
"$exe" -Inn $inputs -Out "$work/project.ris" -Close
i=1
while [ $i -le "$count" ]; do
  cp "$work/project.ris" "$work/projects/p$i.ris"
  i=$((i + 1))
done
export exe work

serial() {
  for f in "$work"/projects/*.ris; do
    n=${f##*/}
    "$exe" -Inn "$f" -Out "$work/out/${n%.ris}.jpg" -Close || return 1
  done
}
with_parallel() {
  parallel -j "$jobs" --halt now,fail=1 "$exe" -Inn {} -Out "$work/out/{/.}.jpg" -Close ::: "$work"/projects/*.ris
}
with_xargs() {
  # The name goes to sh as an argument, never into the command text.
  ls "$work"/projects/*.ris | xargs -P "$jobs" -I{} sh -c \
    'n=${1##*/}; exec "$exe" -Inn "$1" -Out "$work/out/${n%.ris}.jpg" -Close' sh {}
}
seconds() {  # command: its wall-clock seconds
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for threads in default 1; do
  : >"$work/serial.txt"
  : >"$work/parallel.txt"
  : >"$work/xargs.txt"
  if [ "$threads" = 1 ]; then export TOLLVANE_THREADS=1; else unset TOLLVANE_THREADS; fi
  r=1
  while [ $r -le "$rounds" ]; do
    # Rotating order: no side always follows the same other side's caches.
    case $((r % 3)) in
      1) order="serial with_parallel with_xargs" ;;
      2) order="with_parallel with_xargs serial" ;;
      0) order="with_xargs serial with_parallel" ;;
    esac
    for run in $order; do
      case $run in serial) log=serial ;; with_parallel) log=parallel ;; with_xargs) log=xargs ;; esac
      rm -f "$work"/out/*
      seconds $run >>"$work/$log.txt"
      [ "$(ls "$work/out" | wc -l)" = "$count" ] || { echo "$run: not every project was rendered" >&2; exit 1; }
    done
    r=$((r + 1))
  done
  s=$(median <"$work/serial.txt")
  p=$(median <"$work/parallel.txt")
  x=$(median <"$work/xargs.txt")
  printf '%s projects of %s layers, program threads %-7s serial %6.2f s (%5.1f ms each)  parallel -j%s %6.2f s (%.2fx)  xargs -P%s %6.2f s (%.2fx)  medians of %s rounds\n' \
    "$count" "$((stack * 4))" "$threads:" "$s" "$(echo "$s * 1000 / $count" | bc -l)" \
    "$jobs" "$p" "$(echo "$s / $p" | bc -l)" "$jobs" "$x" "$(echo "$s / $x" | bc -l)" "$rounds"
done
