#!/bin/sh
# Debian's lintian accepts the package: no error and no warning (the
# informational tags are printed for the record). Then what lintian reports
# only as information: every program and the module are hardened (read-only
# relocations bound at start, position-independent, stack protector,
# checked string functions), and no maintainer script runs ldconfig for
# the private module.
# Usage: lintian_test.sh BUILD_DIR
set -eu
. "$(dirname "$0")/lib.sh"
build=$1
need cpack lintian dpkg-deb readelf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/tollvane_*.deb)
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 ||
  fail "lintian: $(cat "$tmp/lintian.txt")"
cat "$tmp/lintian.txt"

dpkg-deb -x "$deb" "$tmp/root"
dpkg-deb -e "$deb" "$tmp/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$tmp/control/$script" ] || ! grep -q ldconfig "$tmp/control/$script" ||
    fail "$script calls ldconfig"
done
[ ! -e "$tmp/control/triggers" ] || ! grep -q ldconfig "$tmp/control/triggers" ||
  fail "the package activates the ldconfig trigger"
elves=$(find "$tmp/root" -type f \( -path '*/bin/*' -o -name '*.so' \))
[ -n "$elves" ] || fail "no programs in the package"
for f in $elves; do
  name=${f#"$tmp/root"}
  readelf -lW "$f" | grep -q GNU_RELRO || fail "$name: no read-only relocations"
  readelf -dW "$f" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "$name: relocations not bound at start"
  readelf -hW "$f" | grep -q 'Type:.*DYN' || fail "$name: not position-independent"
  readelf --dyn-syms -W "$f" | grep -q __stack_chk_fail || fail "$name: no stack protector"
done
for f in "$tmp/root/usr/bin/tollvane" "$tmp/root/usr/bin/tollvane-thumbnailer"; do
  readelf --dyn-syms -W "$f" | grep -q '__[a-z]*_chk' || fail "${f#"$tmp/root"}: no checked functions"
done
echo "lintian and hardening: ok"
