#!/bin/sh
# The manual pages render without warnings, and tollvane.1 documents every
# switch that --help lists, the exit statuses and the batch examples; both
# carry the program's version, and the thumbnailer's page its options.
# Usage: man_page_test.sh SOURCE_DIR BUILD_DIR
set -eu
. "$(dirname "$0")/lib.sh"
src=$1 build=$2
need man
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
version=$("$build/tollvane" --version | awk '{print $2}')
for page in tollvane.1 tollvane-thumbnailer.1; do
  # The page's header names the program's own version.
  head -n 1 "$build/packaging/$page" | grep -qF "\"Tollvane $version\"" ||
    fail "$page: $(head -n 1 "$build/packaging/$page") does not carry version $version"
  for form in "$build/packaging/$page" "$build/packaging/$page.gz"; do
    LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E ascii -l "$form" >"$tmp/page.txt" 2>"$tmp/warnings" ||
      fail "man -l $form"
    [ ! -s "$tmp/warnings" ] || fail "$form: $(cat "$tmp/warnings")"
    [ "$(wc -l <"$tmp/page.txt")" -gt 20 ] || fail "$form renders almost nothing"
  done
done
LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l "$build/packaging/tollvane.1" >"$tmp/page.txt" 2>/dev/null
"$build/tollvane" --help >"$tmp/help.txt"
switches=$(grep -o -- ' -[A-Za-z][A-Za-z]*\| /?' "$tmp/help.txt" | sort -u)
[ -n "$switches" ] || fail "--help lists no switches"
for s in $switches --help --version; do
  grep -qF -- "$s" "$tmp/page.txt" || fail "the manual page does not mention $s"
done
for heading in "EXIT STATUS" "EXAMPLES" "ENVIRONMENT" "FILES"; do
  grep -q "^$heading" "$tmp/page.txt" || fail "no $heading section"
done
# The examples of --help are in the page as commands.
grep -qF -- "tollvane -Inn 1.jpg 2.bmp -Out 3.jpg" "$tmp/page.txt" || fail "first example missing"
grep -qF -- "-Msk 2Msk.bmp" "$tmp/page.txt" || fail "mask example missing"
# The thumbnailer's page documents every option its --help lists.
"$build/tollvane-thumbnailer" --version | grep -qx "tollvane-thumbnailer $version" ||
  fail "tollvane-thumbnailer --version: $("$build/tollvane-thumbnailer" --version)"
LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l "$build/packaging/tollvane-thumbnailer.1" >"$tmp/page.txt" 2>/dev/null
for s in $("$build/tollvane-thumbnailer" --help | grep -o -- '^  -[-a-z]*'); do
  grep -qF -- "$s" "$tmp/page.txt" || fail "the thumbnailer's page does not mention $s"
done
echo "manual pages: ok"
