#!/bin/sh
# cmake --install into a temporary DESTDIR: the FHS places are filled, and
# the installed programs find their data and module from their own folder
# and write only into the user's folders.
# Usage: install_tree_test.sh SOURCE_DIR BUILD_DIR HAVE_EDITOR(0|1)
set -eu
. "$(dirname "$0")/lib.sh"
src=$1 build=$2 editor=$3
need file
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp/root cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
r=$tmp/root/usr

for f in bin/tollvane bin/tollvane-thumbnailer \
  share/tollvane/sample.ris share/tollvane/Tollvane.htm share/tollvane/Brushes/Brushes.ris \
  share/applications/tollvane.desktop share/mime/packages/tollvane.xml \
  share/thumbnailers/tollvane.thumbnailer share/metainfo/org.tollvane.Tollvane.metainfo.xml \
  share/man/man1/tollvane.1.gz share/man/man1/tollvane-thumbnailer.1.gz \
  share/icons/hicolor/scalable/apps/tollvane.svg; do
  [ -f "$r/$f" ] || fail "$f is not installed"
done
# Every file of data/ is shipped.
(cd "$src/data" && find . -type f ! -name .keep) | while read -r f; do
  [ -f "$r/share/tollvane/$f" ] || fail "data file $f is not installed"
done
for s in 16 22 24 32 48 64 128 256; do
  f=$r/share/icons/hicolor/${s}x$s/apps/tollvane.png
  file "$f" | grep -q "PNG image data, $s x $s," || fail "icon ${s}x$s: $(file "$f")"
done
# bin/ holds the programs and nothing else: the data lives in share/.
[ "$(ls "$r/bin" | tr '\n' ' ')" = "tollvane tollvane-thumbnailer " ] || fail "bin/ holds $(ls "$r/bin")"
module=$(find "$r/lib" -name tollvane-editor.so 2>/dev/null || true)
if [ "$editor" = 1 ]; then
  case $module in */tollvane/tollvane-editor.so) ;; *) fail "editor module: '$module'" ;; esac
fi

touch "$tmp/stamp"
sleep 1
user="env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=$tmp/home"
mkdir -p "$tmp/home"
# The installed batch mode on the installed sample gives what the build tree's gives.
$user "$r/bin/tollvane" -Inn "$r/share/tollvane/sample.ris" -Out "$tmp/installed.bmp" -Close ||
  fail "installed batch run"
$user "$build/tollvane" -Inn "$build/sample.ris" -Out "$tmp/built.bmp" -Close || fail "build tree batch run"
cmp -s "$tmp/installed.bmp" "$tmp/built.bmp" || fail "installed and built programs flatten the sample differently"
$user "$r/bin/tollvane-thumbnailer" -s 64 "$r/share/tollvane/sample.riz" "$tmp/none.png" 2>/dev/null &&
  fail "a thumbnail of a missing project"
$user "$r/bin/tollvane-thumbnailer" -s 64 "$r/share/tollvane/sample.ris" "$tmp/thumb.png" || fail "installed thumbnailer"
file "$tmp/thumb.png" | grep -q "PNG image data, 64 x 43," || fail "thumbnail: $(file "$tmp/thumb.png")"
# The batch mode and the thumbnailer leave the user's home as they found it.
[ -z "$(ls -A "$tmp/home")" ] || fail "batch mode or thumbnailer wrote to home: $(find "$tmp/home")"

if [ "$editor" = 1 ]; then
  # The editor from the installed tree: its module from lib/, the sample
  # and brushes from share/; settings and brushes go to the user's folder,
  # even for root, who could write the installed folders.
  out=$($user QT_QPA_PLATFORM=offscreen TOLLVANE_EXIT_AFTER_FIRST_PAINT=1 timeout 120 "$r/bin/tollvane" 2>"$tmp/err") ||
    fail "installed editor: $(cat "$tmp/err")"
  case $out in *"first paint"*) ;; *) fail "installed editor did not paint: $out $(cat "$tmp/err")" ;; esac
  # Settings in the config folder, brushes in the data folder.
  work=$tmp/home/.local/share/tollvane
  config=$tmp/home/.config/tollvane
  [ -f "$config/tollvane.ini" ] || fail "no settings file in the user's config folder"
  [ ! -e "$work/tollvane.ini" ] || fail "a settings file in the data folder"
  [ -f "$work/Brushes/Brushes.ris" ] || fail "the shipped brushes were not copied to the user's folder"
  if grep -q "^FLastOpenRoot=$r/share/tollvane/" "$config/tollvane.ini"; then
    fail "open dialogs start in the data folder"
  fi
fi
written=$(find "$tmp/root" -newer "$tmp/stamp")
[ -z "$written" ] || fail "the installed tree was written to: $written"
echo "install tree: ok"
