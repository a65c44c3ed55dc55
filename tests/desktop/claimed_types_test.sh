#!/bin/sh
# Every picture type the desktop entry claims opens: a tiny sample of each
# (made by ImageMagick, a metafile written here) goes through the batch mode.
# A claimed type without a sample here fails, so a new claim comes with one.
# Usage: claimed_types_test.sh SOURCE_DIR BUILD_DIR
set -eu
. "$(dirname "$0")/lib.sh"
src=$1 build=$2
[ -x /usr/bin/python3 ] || need /usr/bin/python3
[ -x /usr/bin/convert ] || need /usr/bin/convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wmf() {
  # A placeable metafile with one rectangle.
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
def rec(func, *p):
    return struct.pack('<IH', 3 + len(p), func) + struct.pack('<%dh' % len(p), *p)
body = rec(0x0103, 8) + rec(0x020C, 64, 64) + rec(0x020B, 0, 0) + rec(0x041B, 40, 40, 4, 4) + rec(0)
std = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 0, 7, 0)
head = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 64, 64, 1440, 0)
check = 0
for i in range(10):
    check ^= struct.unpack('<H', head[2 * i:2 * i + 2])[0]
open(sys.argv[1], 'wb').write(head + struct.pack('<H', check) + std + body)
PY
}
types=$(sed -n 's/^MimeType=//p' "$src/packaging/tollvane.desktop" | tr ';' '\n' | grep '^image/')
[ -n "$types" ] || fail "the desktop entry claims no picture types"
for t in $types; do
  case $t in
    image/bmp) ext=bmp ;; image/jpeg) ext=jpg ;; image/gif) ext=gif ;; image/png) ext=png ;;
    image/tiff) ext=tif ;; image/x-tga) ext=tga ;; image/x-pcx) ext=pcx ;; image/x-sgi) ext=sgi ;;
    image/x-photo-cd) ext=pcd ;; image/vnd.microsoft.icon) ext=ico ;;
    image/x-portable-anymap) ext=pnm ;; image/x-portable-bitmap) ext=pbm ;;
    image/x-portable-graymap) ext=pgm ;; image/x-portable-pixmap) ext=ppm ;;
    image/wmf) ext=wmf ;; image/x-sun-raster) ext=ras ;; image/x-xpixmap) ext=xpm ;;
    image/x-xbitmap) ext=xbm ;; image/webp) ext=webp ;;
    *) fail "no sample for the claimed type $t" ;;
  esac
  sample=$work/sample.$ext
  if [ "$ext" = wmf ]; then
    wmf "$sample"
  else
    /usr/bin/convert -size 6x4 gradient:red-blue "$sample" || fail "cannot make a $t sample"
  fi
  rm -f "$work/out.bmp"
  "$build/tollvane" -Inn "$sample" -Out "$work/out.bmp" -Close >"$work/log" 2>&1 || true
  [ -s "$work/out.bmp" ] || fail "$t is claimed but does not open: $(cat "$work/log")"
done
echo "every claimed type opens: $(echo $types)"
