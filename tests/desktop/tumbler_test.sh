#!/bin/sh
# XFCE's thumbnail service runs our thumbnailer for real: tumblerd on a
# private D-Bus session, our thumbnailer entry and MIME types in a private
# data folder, projects queued over D-Bus. The thumbnails tumbler keeps in
# its cache must be the batch mode's flattened picture shrunk, at the size
# of each flavour (normal 128, large 256). Tumbler makes the output file
# itself and reads it through its own descriptor after the thumbnailer ends,
# so a thumbnailer that replaces the file gives nothing here.
# Usage: tumbler_test.sh SOURCE_DIR BUILD_DIR [inner]
set -eu
. "$(dirname "$0")/lib.sh"
src=$1 build=$2
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1 || true)
[ -n "$tumblerd" ] || need tumblerd
need dbus-run-session dbus-send gdbus update-mime-database python3

if [ "${3:-}" != inner ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  # `timeout`: a service that never answers must not hold the test run.
  TUMBLER_TEST_DIR=$tmp timeout 120 dbus-run-session -- sh "$0" "$src" "$build" inner ||
    fail "the run under tumbler failed"
  exit 0
fi

tmp=$TUMBLER_TEST_DIR
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config
export XDG_DATA_DIRS=/usr/local/share:/usr/share
mkdir -p "$HOME" "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/thumbnailers" "$tmp/projects"
cp "$src/packaging/tollvane-mime.xml" "$XDG_DATA_HOME/mime/packages/tollvane.xml"
update-mime-database "$XDG_DATA_HOME/mime" || fail "update-mime-database"
# The entry as shipped; the thumbnailer it names is the one just built.
cp "$src/packaging/tollvane.thumbnailer" "$XDG_DATA_HOME/thumbnailers/"
export PATH="$build:$PATH"
unset TOLLVANE_RIZ_PASSWORD

p=$tmp/projects
cp "$build/sample.ris" "$p/Evening.ris"
tollvane -Inn "$build/sample.ris" -Out "$p/Evening.riz" -Close || fail "writing the archive"
tollvane -Inn "$build/sample.ris" -Out "$tmp/flat.bmp" -Close || fail "flattening the sample"

"$tumblerd" >"$tmp/tumblerd.log" 2>&1 &
daemon=$!
# tumblerd owns its name once it is ready.
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.thumbnails.Thumbnailer1 2>/dev/null |
  grep -q 'boolean true'; do
  i=$((i + 1))
  [ $i -lt 100 ] || fail "tumblerd did not start: $(cat "$tmp/tumblerd.log")"
  sleep 0.1
done

uri() { printf 'file://%s' "$1"; }
thumb() { printf '%s/thumbnails/%s/%s.png' "$XDG_CACHE_HOME" "$1" "$(uri "$2" | md5sum | cut -d' ' -f1)"; }
# One flavour at a time: a newer request may take the place of a pending one.
for flavour in normal large; do
  case $flavour in normal) size=128 ;; large) size=256 ;; esac
  gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1 \
    --object-path /org/freedesktop/thumbnails/Thumbnailer1 \
    --method org.freedesktop.thumbnails.Thumbnailer1.Queue \
    "['$(uri "$p/Evening.ris")', '$(uri "$p/Evening.riz")']" \
    "['application/x-tollvane-project', 'application/x-tollvane-archive']" \
    "$flavour" default 0 >/dev/null || fail "Queue ($flavour)"
  for project in Evening.ris Evening.riz; do
    png=$(thumb $flavour "$p/$project")
    i=0
    until [ -s "$png" ]; do
      i=$((i + 1))
      [ $i -lt 300 ] || fail "no $flavour thumbnail of $project in the cache: $(ls -R "$XDG_CACHE_HOME/thumbnails" 2>&1); tumblerd: $(cat "$tmp/tumblerd.log")"
      sleep 0.1
    done
    python3 "$(dirname "$0")/thumbnail_look.py" "$png" "$tmp/flat.bmp" $size ||
      fail "$flavour thumbnail of $project"
    [ -z "${TOLLVANE_KEEP_THUMBNAILS:-}" ] || cp "$png" "$TOLLVANE_KEEP_THUMBNAILS/$flavour-$project.png"
  done
done
kill $daemon 2>/dev/null || true
echo "tumbler: ok"
