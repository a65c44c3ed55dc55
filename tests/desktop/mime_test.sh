#!/bin/sh
# The MIME package, installed into a temporary XDG_DATA_HOME: projects are
# told by name and by their header, archives by name.
# Usage: mime_test.sh SOURCE_DIR BUILD_DIR
set -eu
. "$(dirname "$0")/lib.sh"
src=$1 build=$2
need update-mime-database xdg-mime mimetype zip
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" HOME="$tmp"
mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$src/packaging/tollvane-mime.xml" "$XDG_DATA_HOME/mime/packages/tollvane.xml"
update-mime-database "$XDG_DATA_HOME/mime" || fail "update-mime-database"

cp "$build/sample.ris" "$tmp/Evening.ris"
cp "$build/sample.ris" "$tmp/Evening.RIS"
cp "$build/sample.ris" "$tmp/evening-project"
"$build/tollvane" -Inn "$build/sample.ris" -Out "$tmp/Evening.riz" -Close || fail "writing the archive"
printf 'plain text\n' >"$tmp/notes.txt"
(cd "$tmp" && zip -q other.zip notes.txt)

# xdg-mime asks the desktop's own tool; outside a desktop it asks mimetype,
# which reads the database above.
query() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    xdg-mime query filetype "$1"
}
while read -r file want; do
  got=$(query "$tmp/$file") || fail "xdg-mime query filetype $file"
  [ "$got" = "$want" ] || fail "$file is '$got', not '$want'"
done <<LIST
Evening.ris application/x-tollvane-project
Evening.RIS application/x-tollvane-project
evening-project application/x-tollvane-project
Evening.riz application/x-tollvane-archive
other.zip application/zip
LIST
echo "MIME types: ok"
